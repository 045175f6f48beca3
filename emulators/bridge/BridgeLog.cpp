/*
 * Formats one text line per bridge event and appends it to the log file. Each public method turns
 * its arguments into words and hands them to Line, which adds the time since construction and
 * writes the line in as few write calls as it can. The class has no lock of its own: Front calls
 * it only while holding its mutex. The file descriptor is opened in the constructor and closed in
 * the destructor, and copying is deleted so only one object closes it.
 */
#include "BridgeLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace murmex::bridge {

namespace {

// Error and any value outside the listed cases fall through to the same "error" word.
const char* OutcomeName(usb::TransferStatus status) {
    switch (status) {
        case usb::TransferStatus::Completed: return "completed";
        case usb::TransferStatus::Stall: return "stall";
        case usb::TransferStatus::Timeout: return "timeout";
        case usb::TransferStatus::NoDevice: return "no-device";
        case usb::TransferStatus::Overflow: return "overflow";
        case usb::TransferStatus::Cancelled: return "cancelled";
        case usb::TransferStatus::Asleep: return "asleep";
        case usb::TransferStatus::Error: break;
    }
    return "error";
}

// The `*` width pads with zeros to at least `digits` hex digits and never truncates: Hex(0x0a, 2)
// gives "0x0a" and Hex(3, 4) gives "0x0003". The 16-byte buffer holds "0x", eight hex digits and
// the NUL.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

// Makes the shared tail of control and bulk lines, such as " -> completed 17408".
std::string Outcome(usb::TransferResult result) {
    return std::string(" -> ") + OutcomeName(result.status) + " " + std::to_string(result.transferred);
}

}  // namespace

BridgeLog::BridgeLog(const std::string& path) {
    // An existing file is kept and appended to. A new one gets mode 0644 before the umask.
    // O_CLOEXEC keeps the descriptor out of programs started by exec.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // The message carries strerror(errno), read right after the failed open and before anything
    // else can change errno.
    if (fd_ < 0) throw std::runtime_error("cannot open bridge log '" + path + "': " + std::strerror(errno));
}

BridgeLog::~BridgeLog() { ::close(fd_); }

void BridgeLog::SetConfiguration(std::uint8_t value, usb::TransferStatus status) {
    Line("set-configuration " + std::to_string(value) + " -> " + OutcomeName(status));
}

void BridgeLog::Control(const usb::ControlSetup& setup, usb::TransferResult result) {
    Line(std::string(setup.IsIn() ? "control-in" : "control-out") + " type=" + Hex(setup.requestType, 2) +
         " request=" + Hex(setup.request, 2) + " value=" + Hex(setup.value, 4) + " index=" + Hex(setup.index, 4) +
         " length=" + std::to_string(setup.length) + Outcome(result));
}

void BridgeLog::Bulk(std::uint8_t endpoint, std::size_t length, usb::TransferResult result) {
    Line(std::string((endpoint & usb::kDirectionIn) != 0 ? "bulk-in" : "bulk-out") + " endpoint=" + Hex(endpoint, 2) +
         " length=" + std::to_string(length) + Outcome(result));
}

// deviceState uses the bus numbering 1..4, so subtracting one prints D0..D3: state 3 is written as
// "power D2".
void BridgeLog::Power(std::uint8_t deviceState) { Line("power D" + std::to_string(deviceState - 1)); }
void BridgeLog::PortReset() { Line("port-reset"); }
void BridgeLog::PipeReset(std::uint8_t endpoint) { Line("pipe-reset endpoint=" + Hex(endpoint, 2)); }
void BridgeLog::Left() { Line("left"); }
void BridgeLog::Note(std::string_view text) { Line(text); }

// One write per line: with O_APPEND the line lands whole at the end even
// when other processes append to the same file. A log that cannot be
// written is not the bridge's failure, so errors end the attempt quietly.
void BridgeLog::Line(std::string_view text) {
    // Milliseconds are split into seconds and a three-digit fraction: 1234 ms prints as "1.234 ".
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%lld.%03lld ", static_cast<long long>(elapsed.count() / 1000),
                  static_cast<long long>(elapsed.count() % 1000));
    const std::string line = stamp + std::string(text) + "\n";
    std::size_t written = 0;
    // A partial write carries on from `written`. An EINTR failure, or a write of zero bytes, uses
    // up one of the 8 attempts without stopping the loop, so a line can end up partly written.
    for (int attempt = 0; attempt < 8 && written < line.size(); ++attempt) {
        const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
        if (n < 0 && errno != EINTR) return;
        if (n > 0) written += static_cast<std::size_t>(n);
    }
}

}  // namespace murmex::bridge
