// The bridge's side of its hub port: whether the port is enabled, the device
// power state the host has put it in, and whether a transfer can reach the
// firmware at all. Not locked: its owner lets one call at a time through.
#pragma once

#include <cstdint>
#include <optional>

#include "UsbWire.h"

namespace murmex::bridge {

class BusPort {
public:
    static constexpr std::uint8_t kD0 = 1, kD3 = 4;

    // `sleepState`: the deepest device state the bridge keeps its own state in.
    BusPort(bool enabled, std::uint8_t sleepState) : enabled_(enabled), sleepState_(sleepState) {}

    // How a transfer ends without reaching the firmware: Asleep below D0,
    // Error on a disabled port; nothing when it goes through.
    std::optional<usb::TransferStatus> Refusal() const;

    bool Enabled() const { return enabled_; }
    void Enable() { enabled_ = true; }

    // Moves to device state `state` (1 = D0 .. 4 = D3; anything else is
    // ignored). True when the bridge loses its own state there.
    bool SetPower(std::uint8_t state);
    std::uint8_t Power() const { return power_; }
    std::uint8_t SleepState() const { return sleepState_; }

private:
    bool enabled_;
    std::uint8_t sleepState_;
    std::uint8_t power_ = kD0;
};

}  // namespace murmex::bridge
