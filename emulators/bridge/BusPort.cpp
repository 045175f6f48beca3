/*
 * Answers whether a transfer passes the port, and reports whether a power move goes below the
 * sleep state the bridge keeps.
 */
#include "BusPort.h"

namespace murmex::bridge {

std::optional<usb::TransferStatus> BusPort::Refusal() const {
    if (power_ != kD0) return usb::TransferStatus::Asleep;
    if (!enabled_) return usb::TransferStatus::Error;
    return std::nullopt;
}

bool BusPort::SetPower(std::uint8_t state) {
    if (state < kD0 || state > kD3) return false;
    power_ = state;
    return state > sleepState_;
}

}  // namespace murmex::bridge
