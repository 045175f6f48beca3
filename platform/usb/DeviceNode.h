// One device in the manager's device tree: the bus's physical device object
// over its UsbHostDevice, the driver's function device object above it, and
// the plug-and-play and power sequences the manager sends down that stack.
// A node runs one sequence at a time; I/O requests go to the driver beside
// them, counted, so that a removal can wait for those already in flight
// (never longer than a bound) after it has told the driver.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "DeviceManager.h"
#include "DeviceStack.h"

namespace murmex::usb {

class DeviceNode : public std::enable_shared_from_this<DeviceNode> {
public:
    struct Identity {
        DeviceId id = 0;
        std::string location;
        std::string backend;  // "emulator" or "libusb"
        std::uint16_t vendor = 0;
        std::uint16_t product = 0;
    };
    // The bus moved the device to another power state.
    using PowerReport = std::function<void(DevicePower)>;

    // How long a removal waits for requests already in flight.
    static constexpr std::chrono::seconds kDrainLimit{5};

    // `usb` is empty for a device the process may not open: it is listed
    // (no-access) and never bound.
    DeviceNode(Identity identity, std::shared_ptr<UsbHostDevice> usb, PowerReport powerReport);
    ~DeviceNode();
    DeviceNode(const DeviceNode&) = delete;
    DeviceNode& operator=(const DeviceNode&) = delete;

    const Identity& Id() const { return identity_; }
    // Still on the bus, as far as the device itself can tell.
    bool Present() const { return usb_ && usb_->Present(); }
    bool Accessible() const { return usb_ != nullptr; }

    // Adds the device to `driver` (nullptr: no driver for it, and none is
    // bound) and starts it. `madeUpName` names the device object when the
    // driver gives it no name. Nothing happens once the device is removed.
    void BringUp(Driver* driver, const std::string& driverName, std::string madeUpName);

    // The device is gone from the bus: surprise removal, a bounded wait for
    // the requests in flight, remove. False when it was already removed.
    bool RemoveSurprised();
    // Query-remove, then (after the requests in flight) remove. False, and
    // the device keeps working, when the driver vetoes or a request in flight
    // does not finish in time.
    bool Eject();
    // Remove without asking, as when the process ends.
    void RemoveOrderly();
    // Query-stop, stop, start.
    bool Restart();
    void SystemPowerChange(SystemPower state);

    // An I/O request to the driver; `fill` sets its parameters. Waits for
    // its completion. STATUS_DEVICE_NOT_CONNECTED once removal has begun.
    NtStatus Call(IoRequest::Kind kind, const std::function<void(IoRequest&)>& fill, std::uint32_t& information);
    // Create, counting the handle on success; Cleanup and Close.
    NtStatus OpenHandle();
    void CloseHandle();

    // The published path of the device's interface of that class; empty
    // unless it is enabled and the device is started and not going.
    std::string InterfacePath(const Guid& interfaceClass) const;
    // The same for whatever class the driver registered.
    std::string PublishedPath() const;
    // What `murmex bridge list` shows; with details, what `info` adds.
    BridgeInfo Info(bool details) const;

private:
    class Bus;
    enum class Pnp { Added, Started, Stopped, Removed };

    std::shared_ptr<DeviceObject> Object() const;
    std::string PublishedPathLocked() const;
    NtStatus SendPnp(PnpMinor minor);
    NtStatus SendPower(PowerType type, SystemPower system, DevicePower device);
    bool WaitForRequestsInFlight();
    void FinishRemove();

    const Identity identity_;
    const std::shared_ptr<UsbHostDevice> usb_;
    const PowerReport powerReport_;
    std::shared_ptr<Bus> bus_;

    std::mutex sequence_;  // one plug-and-play or system power sequence at a time

    mutable std::mutex mutex_;  // everything below
    std::condition_variable idle_;
    std::shared_ptr<DeviceObject> object_;
    std::string driverName_;
    std::string deviceName_;
    bool noDriver_ = false;
    Pnp pnp_ = Pnp::Added;
    bool accepting_ = true;  // false once a removal has begun
    unsigned inFlight_ = 0;
    unsigned handles_ = 0;
    std::optional<Guid> interface_;
    bool interfaceEnabled_ = false;
};

}  // namespace murmex::usb
