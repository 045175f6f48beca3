#include "IdlePower.h"

namespace murmex::tavrin2 {

using usb::DevicePower;
using usb::SystemPower;

// S3 is checked first, using the enum's order for "below D3"; for example, S3→D3, S2→D2, S1→D1
// gives D2.
std::optional<DevicePower> IdlePowerState(const usb::DeviceCapabilities& capabilities) {
    for (SystemPower sleeping : {SystemPower::S3, SystemPower::S2, SystemPower::S1}) {
        const DevicePower state = capabilities.For(sleeping);
        if (state != DevicePower::Unspecified && state < DevicePower::D3) return state;
    }
    return std::nullopt;
}

DevicePower DevicePowerFor(const usb::DeviceCapabilities& capabilities, SystemPower system) {
    // The working state maps to D0 whatever the capabilities say.
    if (system == SystemPower::Working) return DevicePower::D0;
    const DevicePower state = capabilities.For(system);
    return state == DevicePower::Unspecified ? DevicePower::D3 : state;
}

}  // namespace murmex::tavrin2
