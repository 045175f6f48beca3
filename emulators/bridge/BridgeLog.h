// The "log=FILE" trail of a bridge: one line per transfer, power change,
// reset and departure, appended to the file and written through at once, so
// the file can be followed while the bridge is in use. Each line starts with
// the seconds since the bridge was made:
//
//   0.002 set-configuration 1 -> completed
//   0.004 control-out type=0x42 request=0x0a value=0x0003 index=0x0000 length=0 -> completed 0
//   0.005 bulk-in endpoint=0x82 length=17408 -> completed 17408
//   0.120 power D2
//   0.131 bulk-in endpoint=0x82 length=8 -> asleep 0
//   0.140 port-reset
//   0.141 pipe-reset endpoint=0x82
//   0.300 left
//
// The outcome is completed, stall, timeout, no-device, overflow, cancelled,
// asleep or error (also a transfer on a disabled port), then for control and
// bulk transfers the bytes moved.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "UsbWire.h"

namespace murmex::bridge {

class BridgeLog {
public:
    // Throws std::runtime_error when the file cannot be opened for appending.
    explicit BridgeLog(const std::string& path);
    ~BridgeLog();
    BridgeLog(const BridgeLog&) = delete;
    BridgeLog& operator=(const BridgeLog&) = delete;

    void SetConfiguration(std::uint8_t value, usb::TransferStatus status);
    void Control(const usb::ControlSetup& setup, usb::TransferResult result);
    void Bulk(std::uint8_t endpoint, std::size_t length, usb::TransferResult result);
    void Power(std::uint8_t deviceState);
    void PortReset();
    void PipeReset(std::uint8_t endpoint);
    void Left();
    // Anything else worth a line, such as a reset that failed.
    void Note(std::string_view text);

private:
    void Line(std::string_view text);

    int fd_ = -1;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace murmex::bridge
