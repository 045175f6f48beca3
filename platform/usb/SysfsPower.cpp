/*
 * Reads a USB device's sysfs power/control file to learn whether the kernel may suspend it at run
 * time, and turns that answer into a device-state table. The location is checked before it becomes
 * part of a path, the file's first bytes are compared with "auto", and SysfsCapabilities picks D2
 * or D3 as the sleeping state from the result.
 */
#include "SysfsPower.h"

#include <fstream>

namespace murmex::usb {

namespace {

// A bus and port path such as "1-2.3", nothing that could leave the directory.
bool PlainLocation(const std::string& location) {
    // Rejecting an empty name, any '/', "." and ".." keeps the joined path inside the usbDevices
    // directory.
    return !location.empty() && location.find('/') == std::string::npos && location != "." && location != "..";
}

}  // namespace

bool SysfsAutosuspend(const std::filesystem::path& usbDevices, const std::string& location) {
    if (!PlainLocation(location)) return false;
    std::ifstream control(usbDevices / location / "power" / "control");
    char text[16] = {};
    control.read(text, sizeof text - 1);
    // A missing or unreadable file leaves gcount at 0, so the value is empty and the answer is
    // false.
    std::string value(text, static_cast<std::size_t>(control.gcount()));
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    // Trailing newlines and spaces were trimmed above, so a file holding "auto\n" matches.
    return value == "auto";
}

DeviceCapabilities SysfsCapabilities(const std::filesystem::path& usbDevices, const std::string& location) {
    const DevicePower sleeping = SysfsAutosuspend(usbDevices, location) ? DevicePower::D2 : DevicePower::D3;
    // The array starts value-initialised, so the Unspecified slot keeps DevicePower::Unspecified
    // because nothing below sets it.
    DeviceCapabilities capabilities;
    auto set = [&](SystemPower system, DevicePower device) {
        capabilities.deviceState[static_cast<std::size_t>(system)] = device;
    };
    set(SystemPower::Working, DevicePower::D0);
    for (auto system : {SystemPower::S1, SystemPower::S2, SystemPower::S3}) set(system, sleeping);
    set(SystemPower::Hibernate, DevicePower::D3);
    set(SystemPower::Shutdown, DevicePower::D3);
    return capabilities;
}

}  // namespace murmex::usb
