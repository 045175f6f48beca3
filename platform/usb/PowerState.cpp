/*
 * Turns power states into short names and builds the table a bus usually reports of which device
 * state each system state puts the device in.
 */
#include "PowerState.h"

namespace murmex::usb {

std::string PowerName(DevicePower state) {
    if (state == DevicePower::Unspecified) return "-";
    // Enumerators sit one above their state number, so D0 (1) prints "D0" and D3 (4) prints "D3";
    // the same holds below, Working (1) giving "S0" and Shutdown (6) "S5".
    return "D" + std::to_string(static_cast<int>(state) - 1);
}

std::string PowerName(SystemPower state) {
    if (state == SystemPower::Unspecified) return "-";
    return "S" + std::to_string(static_cast<int>(state) - 1);
}

DeviceCapabilities CapabilitiesSleepingIn(DevicePower sleeping) {
    DeviceCapabilities capabilities;
    // Filling with D3 first leaves Hibernate and Shutdown at D3, since only Unspecified, Working
    // and S1-S3 are overwritten below.
    capabilities.deviceState.fill(DevicePower::D3);
    capabilities.deviceState[static_cast<std::size_t>(SystemPower::Unspecified)] = DevicePower::Unspecified;
    capabilities.deviceState[static_cast<std::size_t>(SystemPower::Working)] = DevicePower::D0;
    for (SystemPower state : {SystemPower::S1, SystemPower::S2, SystemPower::S3})
        capabilities.deviceState[static_cast<std::size_t>(state)] = sleeping;
    return capabilities;
}

}  // namespace murmex::usb
