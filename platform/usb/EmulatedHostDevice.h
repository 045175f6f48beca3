// The emulator backend's side of a device: a UsbFunction (the device end of
// an emulated wire) offered to the drivers as an attached USB device. The
// transfers run on the caller's thread and complete before Submit returns,
// unless the function asks for asynchronous completions: then they run in
// order on a thread of the device's own, as a host controller's would.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "UsbHostDevice.h"

namespace murmex::usb {

class EmulatedHostDevice : public UsbHostDevice {
public:
    explicit EmulatedHostDevice(std::shared_ptr<UsbFunction> function);
    ~EmulatedHostDevice() override;
    EmulatedHostDevice(const EmulatedHostDevice&) = delete;
    EmulatedHostDevice& operator=(const EmulatedHostDevice&) = delete;

    std::vector<std::uint8_t> DeviceDescriptor() override;
    std::vector<std::uint8_t> ConfigurationDescriptor(std::uint8_t index, std::size_t maxBytes) override;
    TransferStatus SetConfiguration(std::uint8_t value) override;
    void SubmitControl(const ControlSetup& setup, std::span<std::uint8_t> data, TransferCompletion done) override;
    void SubmitBulk(std::uint8_t endpoint, std::span<std::uint8_t> data, bool allowShort,
                    TransferCompletion done) override;
    bool Present() const override;

    DeviceCapabilities Capabilities() override;
    TransferStatus SetPower(DevicePower state) override;
    DevicePower Power() const override { return power_; }
    PortStatus QueryPort() override;
    TransferStatus ResetPort() override;
    TransferStatus ResetPipe(std::uint8_t endpoint) override;
    void AbortPipe(std::uint8_t endpoint) override;

    // The cable is pulled: the device is gone whatever the function says.
    void Detach();
    // `departed` runs (on whatever thread the function notices it) when the
    // device leaves the bus by itself. Set once, before the device is used.
    void OnDeparture(std::function<void()> departed);

private:
    struct Transfer {
        std::uint8_t endpoint;              // 0 for control transfers
        std::function<TransferResult()> run;  // runs on the wire
        TransferCompletion done;
    };

    bool OnWire() const;  // call with wire_ held
    void Submit(Transfer transfer);
    void Work();

    std::shared_ptr<UsbFunction> function_;
    mutable std::mutex wire_;  // one transfer on the wire at a time
    std::atomic<bool> detached_{false};
    std::atomic<DevicePower> power_{DevicePower::D0};

    // Asynchronous completions only.
    const bool async_;
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Transfer> queue_;
    std::optional<std::uint8_t> running_;  // the endpoint of the transfer on the wire
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace murmex::usb
