// The small driver framework a bridge driver may be written on instead of
// raw requests. The framework's adapter (a DeviceObject) takes the raw
// plug-and-play and power requests and runs its standard policies: Start
// after the bus has started the device, Stop / SurpriseRemoval / Remove as
// the device goes, PowerUp and Sleep on device power changes, every request
// passed on to the bus; I/O requests reach the framework device only while
// it is started (STATUS_DEVICE_NOT_READY otherwise, create/close/cleanup
// excepted).
#pragma once

#include <memory>
#include <string>

#include "DeviceStack.h"

namespace murmex::usb {

class FrameworkDevice {
public:
    virtual ~FrameworkDevice() = default;

    // The name in the device directory ("TavrinDevice0").
    virtual std::string Name() const = 0;
    // The interface class the device registers and enables at add.
    virtual const Guid& InterfaceClass() const = 0;

    virtual NtStatus Start() = 0;
    virtual void Stop() = 0;
    // Called before Remove when the device left without warning.
    virtual void SurpriseRemoval() {}
    virtual void Remove() = 0;
    virtual NtStatus PowerUp() { return kStatusSuccess; }
    virtual NtStatus Sleep() { return kStatusSuccess; }

    // Create, close, cleanup, read, write and I/O control.
    virtual void Dispatch(const std::shared_ptr<IoRequest>& request) = 0;
    virtual std::vector<std::string> Describe() const { return {}; }
};

// A driver on the framework: makes a FrameworkDevice for each device and
// the framework wraps it in its adapter.
class FrameworkDriver : public Driver {
public:
    std::unique_ptr<DeviceObject> AddDevice(std::shared_ptr<PhysicalDevice> physical) final;

protected:
    virtual std::unique_ptr<FrameworkDevice> AddFrameworkDevice(std::shared_ptr<UsbHostDevice> usb) = 0;
};

}  // namespace murmex::usb
