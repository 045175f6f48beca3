// Which device power state the bridge is put in while nobody uses it, and
// which it follows the system into, from the bus's capabilities.
#pragma once

#include <optional>

#include "PowerState.h"

namespace murmex::tavrin2 {

// Of the device states the capabilities give for S1, S2 and S3, the one of
// the deepest of these sleeping states that is shallower than D3: the device
// still keeps its state there and wakes quickly. Nothing when all are D3 (or
// unknown): the bridge then stays powered while idle.
std::optional<usb::DevicePower> IdlePowerState(const usb::DeviceCapabilities& capabilities);

// D0 for the working state, else the capabilities' state for `system` (D3
// when they give none).
usb::DevicePower DevicePowerFor(const usb::DeviceCapabilities& capabilities, usb::SystemPower system);

}  // namespace murmex::tavrin2
