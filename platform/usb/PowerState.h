// Power states as the power manager and the drivers speak of them: the
// system's (working, sleeping S1-S3, hibernate, off) and a device's (D0 fully
// on to D3 off), and the table a bus gives of the deepest device state that
// still lets the device follow the system through each system state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "UsbApi.h"

namespace murmex::usb {

enum class DevicePower : std::uint8_t { Unspecified = 0, D0 = 1, D1 = 2, D2 = 3, D3 = 4 };
enum class SystemPower : std::uint8_t { Unspecified = 0, Working = 1, S1 = 2, S2 = 3, S3 = 4, Hibernate = 5, Shutdown = 6 };

inline constexpr std::size_t kSystemPowerStates = 7;

// "D0".."D3", "-" for unspecified.
MURMEX_USB_API std::string PowerName(DevicePower state);
// "S0".."S5", "-" for unspecified.
MURMEX_USB_API std::string PowerName(SystemPower state);

struct DeviceCapabilities {
    // Indexed by SystemPower: the device state the device is put in when the
    // system enters that state. Working maps to D0.
    std::array<DevicePower, kSystemPowerStates> deviceState{};
    bool removable = true;
    bool surpriseRemovalOk = true;

    DevicePower For(SystemPower system) const { return deviceState[static_cast<std::size_t>(system)]; }
};

// A bus's usual answer: D0 while working, `sleeping` in S1-S3, D3 in
// hibernate and off.
DeviceCapabilities CapabilitiesSleepingIn(DevicePower sleeping);

}  // namespace murmex::usb
