// A device's stack as a function driver sees it, with nothing in between:
// the bus's physical device object below (PhysicalDevice), the driver's own
// function device object above it (DeviceObject), and the driver object that
// makes one for each device it is given (Driver). The device manager plays
// the plug-and-play, power and I/O managers: it builds the stack, sends every
// request (I/O, plug and play, power) to the function device object, and the
// driver passes the plug-and-play and power requests it does not finish
// itself down to the physical device object.
//
// Drivers written on the small framework in DriverFramework.h get these raw
// requests turned into Start / Stop / Remove calls by its adapter.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Guid.h"
#include "IoRequest.h"
#include "NtStatus.h"
#include "PowerState.h"
#include "UsbHostDevice.h"

namespace murmex::usb {

// The bus driver's device object for one attached USB device: what a
// function driver may ask of the bus and of the managers.
class PhysicalDevice {
public:
    virtual ~PhysicalDevice() = default;

    // The bus driver's handling of a plug-and-play or power request passed
    // down to it; returns once the bus has finished it (its completion has
    // run), with the status it completed it with. The request itself is not
    // completed: the driver does that.
    virtual NtStatus PassDown(IoRequest& request) = 0;

    // Transfers, descriptors, configuration, pipes and port: the URBs.
    virtual UsbHostDevice& Usb() = 0;

    // Asks the power manager for a device power request to the top of this
    // device's stack (the driver's own Dispatch sees it) and waits for it to
    // finish. Returns its status. Must not be called while holding a lock
    // the driver's power dispatch takes.
    virtual NtStatus RequestDevicePower(DevicePower state) = 0;

    // Registers the device interface of `interfaceClass` for this device
    // (once) and enables or disables it. The interface path is published
    // while enabled and the device is started.
    virtual void SetInterfaceState(const Guid& interfaceClass, bool enabled) = 0;
};

// A driver's function device object for one device.
class DeviceObject {
public:
    virtual ~DeviceObject() = default;

    // The name the driver gives it in the device directory ("TavrinDevice0"),
    // or nothing, when the manager makes up one.
    virtual std::optional<std::string> Name() const = 0;

    // Every request: create, close, cleanup, read, write, I/O control, plug
    // and play, power. Completed exactly once, at once or later.
    virtual void Dispatch(const std::shared_ptr<IoRequest>& request) = 0;

    // For `murmex bridge info`: the driver's own view of the device (its
    // pipes, its idle power state, ...), one "name: value" line each.
    virtual std::vector<std::string> Describe() const { return {}; }
};

// The driver object: one per installed driver and process.
class Driver {
public:
    virtual ~Driver() = default;
    virtual std::string Name() const = 0;
    // Creates the function device object attached above `physical`; nullptr
    // when the device cannot be added. The device object may keep `physical`
    // until its RemoveDevice request has been completed.
    virtual std::unique_ptr<DeviceObject> AddDevice(std::shared_ptr<PhysicalDevice> physical) = 0;
};

}  // namespace murmex::usb
