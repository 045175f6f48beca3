// What sysfs says about a USB device's power: whether the kernel may suspend
// it at run time (power/control "auto"), and from that the device states it
// can follow the system through.
#pragma once

#include <filesystem>
#include <string>

#include "PowerState.h"

namespace murmex::usb {

// True when `usbDevices`/`location`/power/control reads "auto".
bool SysfsAutosuspend(const std::filesystem::path& usbDevices, const std::string& location);

// D0 while working; D2 for S1-S3 where the kernel may suspend the device (it
// then keeps its state in suspend), else D3; D3 for hibernate and shutdown.
DeviceCapabilities SysfsCapabilities(const std::filesystem::path& usbDevices, const std::string& location);

}  // namespace murmex::usb
