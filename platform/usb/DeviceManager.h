// The in-process device manager: what the USB access library reaches where
// the original reached the set-up API and the kernel. It finds USB devices
// through its backends (the emulator and libusb), binds the bridge driver to
// each, runs the driver's add/start/stop/remove paths, keeps the device
// interfaces the drivers register, and turns open / I/O control / read /
// write on an interface path into the driver's dispatch calls, with NT-style
// status codes. One instance per process, like the kernel it stands for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Guid.h"
#include "NtStatus.h"
#include "PowerState.h"
#include "UsbApi.h"
#include "UsbWire.h"

namespace murmex::usb {

using DeviceId = std::uint32_t;
using FileHandle = std::int32_t;
inline constexpr FileHandle kInvalidFile = -1;

class DeviceManagerState;
class Driver;

// One bridge as `murmex bridge list` shows it.
struct BridgeInfo {
    enum class State { Started, Stopped, NotStarted, NoDriver, NoAccess };

    DeviceId id = 0;
    std::string location;      // "emulated-1", or bus and port path "1-2.3"
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::string backend;       // "emulator" or "libusb"
    std::string driver;        // the driver bound to it; empty when none
    std::string deviceName;    // the function device object's name
    State state = State::NotStarted;
    DevicePower power = DevicePower::Unspecified;
    unsigned handles = 0;      // files open on it
    std::string interfacePath; // empty unless started

    // `murmex bridge info` only (filled by Describe):
    std::vector<std::uint8_t> deviceDescriptor;
    std::vector<std::uint8_t> configurationDescriptor;
    DeviceCapabilities capabilities;
    std::vector<std::string> driverDetails;  // the driver's pipes, idle state, ...
};

// "started", "stopped", "not-started", "no-driver", "no-access".
MURMEX_USB_API std::string StateName(BridgeInfo::State state);

// What `murmex bridge watch` and the front ends hear.
struct BridgeEvent {
    enum class Kind { Arrived, Removed, Power };

    Kind kind = Kind::Arrived;
    DeviceId id = 0;
    std::string location;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::string driver;        // Arrived
    bool surprise = false;     // Removed: pulled, rather than ejected
    DevicePower power = DevicePower::Unspecified;  // Power
};

class MURMEX_USB_API DeviceManager {
public:
    static DeviceManager& Instance();

    // Paths of the present device interfaces of a class, in the order the
    // devices arrived. Looks for new and departed devices first.
    std::vector<std::string> InterfacePaths(const Guid& interfaceClass);

    // kInvalidFile when no present interface has that path.
    FileHandle Open(const std::string& path);
    NtStatus DeviceIoControl(FileHandle file, std::uint32_t code, std::span<const std::uint8_t> input,
                             std::span<std::uint8_t> output, std::uint32_t& returned);
    NtStatus Read(FileHandle file, std::span<std::uint8_t> buffer, std::uint32_t& transferred);
    NtStatus Write(FileHandle file, std::span<const std::uint8_t> buffer, std::uint32_t& transferred);
    void Close(FileHandle file);

    // A driver loaded beside the installed ones (test rigs): devices plugged
    // with its name bind to it. A later driver of the same name wins.
    void InstallDriver(std::unique_ptr<Driver> driver);

    // Emulated devices: test rigs plug them in directly; MURMEX_BRIDGE_EMULATOR
    // plugs one in at the first look for devices. `driver` names the driver
    // to bind for this plug (empty: MURMEX_BRIDGE_DRIVER's, or the default).
    DeviceId PlugEmulated(std::shared_ptr<UsbFunction> function, const std::string& driver = {});
    // Surprise removal, as when the cable is pulled.
    void Unplug(DeviceId device);
    void UnplugAll();

    // Orderly eject: query-remove, then remove. False (the device stays and
    // keeps working) when the driver vetoes or there is no such device.
    bool Eject(DeviceId device);
    // Query-stop, stop, start again. False when the driver vetoes the stop
    // or the start fails.
    bool Restart(DeviceId device);
    // The system enters `state` (sleep, or back to working): every device's
    // stack gets the system power request.
    void SystemPowerChange(SystemPower state);

    // The bridges present, after a look for new and departed devices.
    std::vector<BridgeInfo> Bridges();
    // One bridge with its descriptors and the driver's details; nothing
    // when no present bridge has that id or location.
    std::optional<BridgeInfo> Describe(const std::string& idOrLocation);

    // Arrivals, removals and power changes, delivered on the manager's own
    // thread in the order they happened. Real bridges' hotplug events are
    // watched while at least one listener is registered.
    using Listener = std::function<void(const BridgeEvent&)>;
    using ListenerId = std::uint64_t;
    ListenerId Listen(Listener listener);
    void StopListening(ListenerId id);

    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

private:
    DeviceManager();
    ~DeviceManager();

    std::unique_ptr<DeviceManagerState> state_;
};

}  // namespace murmex::usb
