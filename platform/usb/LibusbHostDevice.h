// One real USB device opened through libusb. Transfers are asynchronous:
// they complete on the context's event thread (or inside Submit when they
// cannot start). libusb cannot suspend a device, so a power state below D0
// releases the interface and closes the usbfs handle, which lets the
// kernel's runtime power management suspend the device where it may; D0
// reopens it and claims the interface again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "UsbHostDevice.h"

struct libusb_device;
struct libusb_device_handle;

namespace murmex::usb {

class LibusbContext;

class LibusbHostDevice : public UsbHostDevice {
public:
    // Takes over `handle` and a reference to `device`. `usbDevices` is
    // where sysfs lists USB devices, `location` the device's name there.
    LibusbHostDevice(std::shared_ptr<LibusbContext> context, libusb_device* device, libusb_device_handle* handle,
                     std::filesystem::path usbDevices, std::string location);
    ~LibusbHostDevice() override;
    LibusbHostDevice(const LibusbHostDevice&) = delete;
    LibusbHostDevice& operator=(const LibusbHostDevice&) = delete;

    std::vector<std::uint8_t> DeviceDescriptor() override;
    std::vector<std::uint8_t> ConfigurationDescriptor(std::uint8_t index, std::size_t maxBytes) override;
    TransferStatus SetConfiguration(std::uint8_t value) override;
    void SubmitControl(const ControlSetup& setup, std::span<std::uint8_t> data, TransferCompletion done) override;
    void SubmitBulk(std::uint8_t endpoint, std::span<std::uint8_t> data, bool allowShort,
                    TransferCompletion done) override;
    bool Present() const override;

    DeviceCapabilities Capabilities() override;
    TransferStatus SetPower(DevicePower state) override;
    DevicePower Power() const override;
    // Connected while the device is present. libusb does not report the
    // port's state: it counts as disabled once a transfer ended with a
    // protocol error, until a port reset succeeds.
    PortStatus QueryPort() override;
    TransferStatus ResetPort() override;
    TransferStatus ResetPipe(std::uint8_t endpoint) override;
    // Not waited for when called from a completion (on the event thread).
    void AbortPipe(std::uint8_t endpoint) override;

    // For the backend's hotplug watch: marks the device gone. Safe to call
    // on the event thread and after the device is destroyed.
    std::function<void()> DepartureNotice() const;

    struct Shared;

private:
    struct Submission;
    void Submit(std::unique_ptr<Submission> submission, std::uint8_t endpoint);
    TransferStatus Status(int libusbError);
    // The open handle, or nothing while below D0. Call with handleMutex_ held.
    libusb_device_handle* OpenHandle() const;
    std::vector<std::uint8_t> StandardDescriptor(std::uint8_t type, std::uint8_t index, std::size_t maxBytes);
    void CloseHandle();

    std::shared_ptr<LibusbContext> context_;
    libusb_device* device_;
    std::filesystem::path usbDevices_;
    std::string location_;
    // Serialises the calls that use the handle synchronously with closing
    // and reopening it; transfers only take Shared's mutex.
    mutable std::mutex handleMutex_;
    bool claimed_ = false;
    std::shared_ptr<Shared> shared_;
};

}  // namespace murmex::usb
