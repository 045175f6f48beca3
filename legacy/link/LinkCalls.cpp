/*
 * Checks and forwards the link's exported calls. Parallel calls pick their line driver by mode
 * with LinesOfMode; the two raw register calls go straight to the Ports set, after
 * FollowEnvironment has run. USB mode has no port: send and receive show the library's error box
 * and report 0, and resynchronising reopens the USB device instead. Negative delays count as 0.
 */
#include "LinkCalls.h"

#include <span>

#include "Host.h"
#include "LinkState.h"
#include "LinkTexts.h"
#include "PluggedRecorder.h"
#include "PortClock.h"
#include "PortFinder.h"
#include "PortLines.h"
#include "Ports.h"
#include "UsbLink.h"

namespace murmex::legacy {

namespace {

// Port 0 is refused as well, so the casts to uint16_t below never lose bits.
constexpr std::int32_t kHighestPort = 0xFFFF;

bool ValidPort(std::int32_t port) { return port > 0 && port <= kHighestPort; }

// Negative delays clamp to 0, e.g. -5 waits 0 µs.
std::uint32_t Delay(std::int32_t us) { return us > 0 ? static_cast<std::uint32_t>(us) : 0; }

port::Ports& PortsAsSet() {
    lptrecorder::FollowEnvironment();
    return port::Ports::Instance();
}

}  // namespace

std::int32_t SetUpPort(char mode, std::int32_t port, std::int32_t ecpMode) {
    // The refusal result for a bad port is 0 in direct mode and 2 otherwise, the same 2 that
    // driver set-up gives when it cannot open the base range.
    if (!ValidPort(port)) return mode == kModeDirect ? 0 : 2;
    return LinesOfMode(mode).SetUp(static_cast<std::uint16_t>(port), ecpMode);
}

std::int32_t CalibratePortOf(char mode, std::int32_t port) {
    // The result is the read byte delay that CalibratePort stores in LinkState.
    if (mode == kModeUsb || !ValidPort(port)) return 0;
    return static_cast<std::int32_t>(CalibratePort(LinesOfMode(mode), static_cast<std::uint16_t>(port)));
}

std::int32_t SendBytes(char mode, std::int32_t port, const std::uint8_t* data, std::int32_t length,
                       std::int32_t delayUs) {
    if (mode == kModeUsb) {
        ShowMessage(nullptr, link_texts::kDllError, link_texts::kWritePortFailed);
        return 0;
    }
    // A length of 0 or less returns 0 before any span is made from it.
    if (!ValidPort(port) || !data || length <= 0) return 0;
    const std::span bytes(data, static_cast<std::size_t>(length));
    return static_cast<std::int32_t>(LinesOfMode(mode).Send(static_cast<std::uint16_t>(port), bytes, Delay(delayUs)));
}

std::int32_t ReceiveBytes(char mode, std::int32_t port, std::uint8_t* buffer, std::int32_t length,
                          std::int32_t delayUs) {
    if (mode == kModeUsb) {
        ShowMessage(nullptr, link_texts::kDllError, link_texts::kReadPortFailed);
        return 0;
    }
    if (!ValidPort(port) || !buffer || length <= 0) return 0;
    const std::span bytes(buffer, static_cast<std::size_t>(length));
    return static_cast<std::int32_t>(
        LinesOfMode(mode).Receive(static_cast<std::uint16_t>(port), bytes, Delay(delayUs)));
}

std::int32_t WriteDataRegister(std::int32_t port, std::int32_t value) {
    // The data register is the port itself; value keeps only its low byte, e.g. 0x1FF writes 0xFF.
    // The result is always 0.
    if (ValidPort(port)) PortsAsSet().Out(static_cast<std::uint32_t>(port), static_cast<std::uint8_t>(value));
    return 0;
}

std::int32_t ReadStatusRegister(std::int32_t port) {
    if (!ValidPort(port)) return 0xFF;
    // The status register is the port + 1; a bad port reads 0xFF.
    return PortsAsSet().In(static_cast<std::uint32_t>(port) + 1);
}

std::int32_t Resynchronise(char mode, std::int32_t index) {
    if (mode == kModeUsb) return ReopenUsb();
    // The parallel path takes 0 for the port in use or 1 to 3 for a candidate; anything else gives
    // 0.
    if (index < 0 || index > 3) return 0;
    return ResynchroniseRecorder(mode, index);
}

// These are the same fields that CalibratePort writes, so a later calibration overwrites them.
void SetDelays(std::int32_t readByteDelayUs, std::int32_t commandWaitUs, std::int32_t writeByteDelayUs) {
    LinkState& link = Link();
    link.readByteDelayUs = Delay(readByteDelayUs);
    link.commandWaitUs = Delay(commandWaitUs);
    link.writeByteDelayUs = Delay(writeByteDelayUs);
}

std::int32_t DelayMicroseconds(std::int32_t count) {
    port::WaitMicroseconds(Delay(count));
    // Returns count as given, even a negative count for which no wait happened.
    return count;
}

}  // namespace murmex::legacy
