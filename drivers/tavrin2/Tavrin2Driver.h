// tavrin2, the second bridge driver: the same device interface, vendor
// request, reads and writes as tavrin, written on the raw plug-and-play and
// power requests. It adds three I/O controls of its own, moves long reads
// and writes in stages, and keeps the bridge powered down while no handle is
// open.
#pragma once

#include <memory>
#include <string>

#include "DeviceStack.h"

namespace murmex::tavrin2 {

class Tavrin2Driver : public usb::Driver {
public:
    std::string Name() const override { return "tavrin2"; }
    std::unique_ptr<usb::DeviceObject> AddDevice(std::shared_ptr<usb::PhysicalDevice> physical) override;
};

}  // namespace murmex::tavrin2
