/*
 * Makes one device per added USB device, numbered in arrival order; a null device takes no unit
 * number.
 */
#include "TavrinDriver.h"

#include "TavrinDevice.h"

namespace murmex::tavrin {

std::unique_ptr<usb::FrameworkDevice> TavrinDriver::AddFrameworkDevice(std::shared_ptr<usb::UsbHostDevice> device) {
    if (!device) return nullptr;
    auto object = std::make_unique<TavrinDevice>(std::move(device), nextUnit_);
    ++nextUnit_;
    return object;
}

}  // namespace murmex::tavrin
