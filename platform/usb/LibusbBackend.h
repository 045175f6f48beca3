// Real bridges through libusb: finds the devices whose ids are on the bridge
// list and offers each as a UsbHostDevice, and watches the bus for bridges
// arriving and leaving. libusb is only started when there is a list to look
// for. Transfers of every device found here complete on one event thread,
// which runs while the backend or any of its devices is alive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BridgeIds.h"
#include "UsbHostDevice.h"

namespace murmex::usb {

class LibusbContext;

struct FoundDevice {
    std::string location;  // bus and port path ("1-2.3"): the same device keeps it while plugged in
    std::shared_ptr<UsbHostDevice> device;  // empty when known already, or when noAccess
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    // On the list, but opening it was refused (no udev access rule for the
    // user), still after the retries a newly plugged device gets.
    bool noAccess = false;
};

// Where sysfs lists USB devices; tests pass a tree of their own.
inline const std::filesystem::path kSysfsUsbDevices = "/sys/bus/usb/devices";

class LibusbBackend {
public:
    explicit LibusbBackend(std::filesystem::path sysfsUsbDevices = kSysfsUsbDevices);
    ~LibusbBackend();
    LibusbBackend(const LibusbBackend&) = delete;
    LibusbBackend& operator=(const LibusbBackend&) = delete;

    // The bridges present now. `known` are the locations the caller holds
    // an open device for: they are only reported by location (device
    // empty), so they are not opened twice. A device seen for the first
    // time whose open is refused for lack of access is retried for about
    // two seconds (udev may grant access a moment after the device
    // appears); later looks try it once.
    std::vector<FoundDevice> Scan(const std::vector<UsbId>& ids, const std::vector<std::string>& known);

    // Watches for listed bridges arriving and leaving. `changed` runs on the
    // event thread and must only take note (queue a look, then call Scan
    // from the caller's own thread). A device of ours that leaves reports
    // Present() false before `changed` runs. False when libusb cannot watch
    // the bus here (then the caller keeps looking on its own). Calling it
    // again replaces the list and the callback.
    bool StartHotplug(const std::vector<UsbId>& ids, std::function<void()> changed);
    void StopHotplug();

private:
    bool Started();

    std::filesystem::path sysfs_;
    std::shared_ptr<LibusbContext> context_;
    bool failed_ = false;
    struct Watch;
    std::unique_ptr<Watch> watch_;
    struct Opened;
    std::unique_ptr<Opened> opened_;
};

}  // namespace murmex::usb
