/*
 * Finds, calibrates and resynchronises a parallel-port recorder through the PortLines of the
 * chosen mode, keeping the results in the shared LinkState. Calibration turns timed sends and
 * reads into byte delays. Finding sets up each candidate, calibrates it and pings it, releasing
 * lines that fail. Resynchronising reads off pending bytes, then clocks single pulses until the
 * ping is answered again.
 */
#include "PortFinder.h"

#include <array>

#include "Host.h"
#include "LinkState.h"
#include "LinkTexts.h"
#include "PortClock.h"

namespace murmex::legacy {

namespace {

constexpr int kLinkMode = 1;
constexpr std::uint32_t kPingByteDelayUs = 10000;
constexpr std::uint32_t kPingWaitUs = 100000;
constexpr std::uint32_t kPulseWaitUs = 1000;
constexpr std::size_t kLeftoverBytes = 519;
constexpr int kResyncAttempts = 16;
constexpr std::uint8_t kPing[] = {0x05, 'X'};

// Slower ports get shorter delays: 0 ms gives 83 µs, 50 ms gives 33 µs, and anything over 56 ms
// gives 27 µs.
std::uint32_t DelayFromMs(std::uint64_t ms) { return ms <= 56 ? static_cast<std::uint32_t>(83 - ms) : 27; }

// True when the recorder answers 0x05 'Y'; anything else is no answer.
bool ExchangePing(PortLines& lines, std::uint16_t port) {
    lines.Send(port, kPing, kPingByteDelayUs);
    port::WaitMicroseconds(kPingWaitUs);
    std::array<std::uint8_t, 2> reply{};
    lines.Receive(port, reply, kPingByteDelayUs);
    return reply[0] == 0x05 && reply[1] == 'Y';
}

// The wait follows every exchange, answered or not, so pings are always spaced apart.
bool Ping(PortLines& lines, std::uint16_t port, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const bool answered = ExchangePing(lines, port);
        port::WaitMicroseconds(kPingWaitUs);
        if (answered) return true;
    }
    return false;
}

}  // namespace

// The busy loop of old is the port clock's wait here, so only the two
// byte delays are measured.
std::uint32_t CalibratePort(PortLines& lines, std::uint16_t port) {
    LinkState& link = Link();
    // Both delays come from whole-millisecond timings, so any time under 1 ms gives the longest
    // delay, 83 µs.
    link.writeByteDelayUs = DelayFromMs(lines.TimeSendingMs(port));
    link.readByteDelayUs = DelayFromMs(lines.TimeReceivingMs(port));
    return link.readByteDelayUs;
}

std::uint16_t FindRecorder(char mode, int which) {
    if (which < 0 || which > 3) return 0;
    LinkState& link = Link();
    // The mode is stored even when no recorder is found.
    link.mode = mode;
    PortLines& lines = LinesOfMode(mode);
    const bool all = which == 0;
    // A single named candidate gets 10 attempts; a scan of all three gets 3 per port in direct
    // mode and 2 otherwise.
    const int attempts = !all ? 10 : mode == kModeDirect ? 3 : 2;
    for (int index = all ? 1 : which; index <= (all ? 3 : which); ++index) {
        const std::uint16_t port = CandidatePort(index);
        if (!lines.Present(port)) continue;
        // A port whose set-up fails is released and the next candidate is tried.
        if (lines.SetUp(port, kLinkMode) != 0) {
            lines.Release();
            continue;
        }
        // The ping uses its own fixed byte delays; calibration sets the link's delays for the
        // traffic that follows.
        CalibratePort(lines, port);
        if (Ping(lines, port, attempts)) {
            link.port = port;
            return port;
        }
        lines.Release();
    }
    return 0;
}

std::uint16_t ResynchroniseRecorder(char mode, int index) {
    LinkState& link = Link();
    // Index 0 reuses link.port; a number outside 1 to 3 maps to 0 and ends the call.
    const std::uint16_t port = index == 0 ? link.port : CandidatePort(index);
    if (port == 0) return 0;
    PortLines& lines = LinesOfMode(mode);
    lines.Release();
    // A failed set-up is reported only outside direct mode, and the attempt carries on regardless.
    if (lines.SetUp(port, kLinkMode) != 0 && mode != kModeDirect)
        ShowMessage(nullptr, link_texts::kPortDriver, link_texts::kNoPortDriver);
    const std::uint32_t readDelay = CalibratePort(lines, port);
    std::array<std::uint8_t, kLeftoverBytes> leftover{};
    // kLeftoverBytes bytes are read at the calibrated delay and thrown away before any pulse.
    lines.Receive(port, leftover, readDelay);
    for (int attempt = 0; attempt < kResyncAttempts; ++attempt) {
        // Each attempt clocks in one more single bit before pinging, up to 16 times.
        lines.ReceiveClockPulse(port);
        port::WaitMicroseconds(kPulseWaitUs);
        if (ExchangePing(lines, port)) {
            link.port = port;
            return port;
        }
    }
    return 0;
}

}  // namespace murmex::legacy
