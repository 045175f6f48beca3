#include "DeviceManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "BridgeIds.h"
#include "DeviceNode.h"
#include "EmulatedHostDevice.h"
#include "InstalledDrivers.h"
#include "LibusbBackend.h"
#include "LibusbBridgeIds.h"
#include "WorkQueue.h"

namespace murmex::usb {

namespace {

constexpr const char* kDefaultDriver = "tavrin";
constexpr const char* kDriverVariable = "MURMEX_BRIDGE_DRIVER";
// How often a bus that cannot report changes is looked at while someone listens.
constexpr std::chrono::milliseconds kPollPeriod{500};

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

struct Entry {
    std::shared_ptr<DeviceNode> node;
    std::shared_ptr<EmulatedHostDevice> emulated;  // set for emulated devices

    bool Real() const { return !emulated; }
    const std::string& Location() const { return node->Id().location; }
};

}  // namespace

std::string StateName(BridgeInfo::State state) {
    switch (state) {
    case BridgeInfo::State::Started: return "started";
    case BridgeInfo::State::Stopped: return "stopped";
    case BridgeInfo::State::NotStarted: return "not-started";
    case BridgeInfo::State::NoDriver: return "no-driver";
    case BridgeInfo::State::NoAccess: return "no-access";
    }
    return "not-started";
}

class DeviceManagerState {
public:
    std::mutex mutex;  // the members up to reconcileMutex
    std::vector<std::unique_ptr<Driver>> drivers = InstalledDrivers();
    std::vector<Entry> devices;  // present devices, in arrival order
    std::map<FileHandle, std::shared_ptr<DeviceNode>> files;
    FileHandle nextFile = 1;
    DeviceId nextDevice = 1;
    std::map<DeviceManager::ListenerId, DeviceManager::Listener> listeners;
    DeviceManager::ListenerId nextListener = 1;
    std::set<std::string> unknownDriversNamed;
    bool closing = false;

    std::mutex reconcileMutex;  // one look at the buses at a time; the members below
    LibusbBackend libusb;
    std::string environmentDevice;  // the MURMEX_BRIDGE_EMULATOR value already plugged in
    std::set<std::string> ejected;  // real bridges ejected and not yet unplugged
    bool watching = false;          // the real bus's hotplug events (or a poll) are on

    std::atomic<bool> lookQueued{false};  // a look is waiting on the manager's thread
    std::mutex addMutex;       // drivers add and start one device at a time
    std::mutex deliveryMutex;  // held while listeners are called
    // Last, so that its thread ends before anything it reaches goes.
    std::shared_ptr<WorkQueue> queue = std::make_shared<WorkQueue>();

    // The driver to bind: `requested`, else MURMEX_BRIDGE_DRIVER's, else the
    // default. Nothing (with its name) when no installed driver has it.
    std::pair<Driver*, std::string> DriverFor(const std::string& requested) {
        std::string name = requested;
        const bool fromEnvironment = name.empty();
        if (fromEnvironment) name = Environment(kDriverVariable);
        if (name.empty()) name = kDefaultDriver;
        std::string installed;
        {
            std::lock_guard lock(mutex);
            for (auto driver = drivers.rbegin(); driver != drivers.rend(); ++driver)
                if ((*driver)->Name() == name) return {driver->get(), name};
            if (!fromEnvironment || !unknownDriversNamed.insert(name).second) return {nullptr, name};
            for (const auto& driver : drivers) installed += (installed.empty() ? "" : ", ") + driver->Name();
        }
        std::fprintf(stderr, "%s: no driver '%s' (installed: %s)\n", kDriverVariable, name.c_str(), installed.c_str());
        return {nullptr, name};
    }

    DeviceId NewId() {
        std::lock_guard lock(mutex);
        return nextDevice++;
    }

    void Post(BridgeEvent event) {
        // called with `mutex` held
        if (listeners.empty()) return;
        queue->Post([this, event = std::move(event)] { Deliver(event); });
    }

    void Deliver(const BridgeEvent& event) {
        std::lock_guard delivery(deliveryMutex);
        std::vector<DeviceManager::Listener> callees;
        {
            std::lock_guard lock(mutex);
            for (const auto& [id, listener] : listeners) callees.push_back(listener);
        }
        for (const auto& listener : callees) listener(event);
    }

    static BridgeEvent EventFor(BridgeEvent::Kind kind, const DeviceNode::Identity& identity) {
        BridgeEvent event;
        event.kind = kind;
        event.id = identity.id;
        event.location = identity.location;
        event.vendor = identity.vendor;
        event.product = identity.product;
        return event;
    }

    std::shared_ptr<DeviceNode> MakeNode(DeviceNode::Identity identity, std::shared_ptr<UsbHostDevice> usb) {
        return std::make_shared<DeviceNode>(identity, std::move(usb), [this, identity](DevicePower power) {
            std::lock_guard lock(mutex);
            BridgeEvent event = EventFor(BridgeEvent::Kind::Power, identity);
            event.power = power;
            Post(std::move(event));
        });
    }

    // Lists the device and says it arrived.
    void Enlist(Entry entry, const std::string& driver) {
        std::lock_guard lock(mutex);
        devices.push_back(entry);
        BridgeEvent arrived = EventFor(BridgeEvent::Kind::Arrived, entry.node->Id());
        arrived.driver = driver;
        Post(std::move(arrived));
    }

    DeviceId Attach(DeviceId id, std::shared_ptr<UsbHostDevice> usb, std::string location, std::string backend,
                    std::shared_ptr<EmulatedHostDevice> emulated, const std::string& driverName) {
        DeviceNode::Identity identity{id, std::move(location), std::move(backend), 0, 0};
        const auto descriptor = usb->DeviceDescriptor();
        if (descriptor.size() >= 12) {
            identity.vendor = static_cast<std::uint16_t>(descriptor[8] | descriptor[9] << 8);
            identity.product = static_cast<std::uint16_t>(descriptor[10] | descriptor[11] << 8);
        }
        auto node = MakeNode(identity, usb);
        if (emulated) {
            // A device that leaves by itself is looked for at once, on the
            // manager's thread: the departure may be noticed mid-transfer.
            emulated->OnDeparture(LookSoon());
        }
        const auto [driver, name] = DriverFor(driverName);
        Enlist({node, emulated}, driver ? name : "");
        std::lock_guard adding(addMutex);
        node->BringUp(driver, name, "MurmexUsb" + Hex(id));
        return id;
    }

    // A bridge the process may not open: listed, so that the user learns
    // why, and never bound.
    void AttachInaccessible(const FoundDevice& found) {
        DeviceNode::Identity identity{NewId(), found.location, "libusb", found.vendor, found.product};
        Enlist({MakeNode(identity, nullptr), nullptr}, "");
    }

    // Takes a removed device off the list and says so.
    void Forget(const std::shared_ptr<DeviceNode>& node, bool surprise, bool announce = true) {
        std::lock_guard lock(mutex);
        std::erase_if(devices, [&](const Entry& e) { return e.node == node; });
        if (!announce) return;
        BridgeEvent removed = EventFor(BridgeEvent::Kind::Removed, node->Id());
        removed.surprise = surprise;
        Post(std::move(removed));
    }

    void RemoveSurprised(const Entry& entry) {
        if (entry.emulated) entry.emulated->Detach();  // a pulled device is gone before its driver hears of it
        if (entry.node->RemoveSurprised()) Forget(entry.node, true);
    }

    bool Eject(const Entry& entry) {
        if (!entry.node->Eject()) return false;
        if (entry.Real()) {
            std::lock_guard scan(reconcileMutex);
            ejected.insert(entry.Location());  // not bound again until it is unplugged
        }
        Forget(entry.node, false);
        return true;
    }

    std::vector<Entry> Devices() {
        std::lock_guard lock(mutex);
        return devices;
    }

    std::optional<Entry> Find(DeviceId id) {
        std::lock_guard lock(mutex);
        for (const auto& entry : devices)
            if (entry.node->Id().id == id) return entry;
        return std::nullopt;
    }

    void PlugEnvironmentDevice() {
        const std::string options = Environment("MURMEX_BRIDGE_EMULATOR");
        if (options.empty() || options == environmentDevice) return;
        environmentDevice = options;
        try {
            auto emulated = std::make_shared<EmulatedHostDevice>(EmulatedDeviceFromOptions(options));
            const DeviceId id = NewId();
            Attach(id, emulated, "emulated-" + std::to_string(id), "emulator", emulated, {});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "MURMEX_BRIDGE_EMULATOR: %s\n", e.what());
        }
    }

    // Keyed by location, so that a doubled or missed hotplug event changes
    // nothing: what the bus has now is what the list ends up with.
    void ScanRealBus() {
        std::vector<std::string> known(ejected.begin(), ejected.end());
        for (const auto& entry : Devices())
            if (entry.Real() && entry.node->Accessible()) known.push_back(entry.Location());
        const auto found = libusb.Scan(BridgeIdsToLookFor(), known);
        auto listed = [&](const std::string& location) {
            return std::any_of(found.begin(), found.end(), [&](const FoundDevice& f) { return f.location == location; });
        };
        for (const auto& entry : Devices())
            if (entry.Real() && !listed(entry.Location())) {
                if (entry.node->Accessible())
                    RemoveSurprised(entry);
                else
                    Forget(entry.node, true);
            }
        std::erase_if(ejected, [&](const std::string& location) { return !listed(location); });
        for (const auto& device : found) {
            const auto entry = FindReal(device.location);
            if (device.device) {
                if (entry) Forget(entry->node, false, false);  // no longer refused: bound now
                Attach(NewId(), device.device, device.location, "libusb", nullptr, {});
            } else if (device.noAccess && !entry) {
                AttachInaccessible(device);
            }
        }
    }

    std::optional<Entry> FindReal(const std::string& location) {
        std::lock_guard lock(mutex);
        for (const auto& entry : devices)
            if (entry.Real() && entry.Location() == location) return entry;
        return std::nullopt;
    }

    // One look at the buses: new devices are added, departed ones removed.
    void Reconcile() {
        std::lock_guard scan(reconcileMutex);
        {
            std::lock_guard lock(mutex);
            if (closing) return;
        }
        // A device that says it left goes first, so that one plugged back at
        // the same place is a new device.
        for (const auto& entry : Devices())
            if (entry.node->Accessible() && !entry.node->Present()) RemoveSurprised(entry);
        PlugEnvironmentDevice();
        ScanRealBus();
    }

    // What a bus's event runs, on whatever thread it comes: a look on the
    // manager's thread, queued once however many events come before it runs.
    std::function<void()> LookSoon() {
        std::weak_ptr<WorkQueue> weakQueue = queue;
        return [this, weakQueue] {
            const auto alive = weakQueue.lock();
            if (!alive || lookQueued.exchange(true)) return;
            alive->Post([this] {
                lookQueued = false;
                Reconcile();
            });
        };
    }

    // While someone listens, the real bus's own events (or, where it has
    // none, a look twice a second) start a look.
    void Watch(bool on) {
        std::lock_guard scan(reconcileMutex);
        if (on == watching) return;
        watching = on;
        if (!on) {
            libusb.StopHotplug();
            queue->SetTick({}, nullptr);
            return;
        }
        const bool hotplug = libusb.StartHotplug(BridgeIdsToLookFor(), LookSoon());
        if (!hotplug) queue->SetTick(kPollPeriod, [this] { Reconcile(); });
    }

    std::shared_ptr<DeviceNode> OpenedNode(FileHandle file) {
        std::lock_guard lock(mutex);
        auto found = files.find(file);
        return found == files.end() ? nullptr : found->second;
    }

    NtStatus Call(FileHandle file, IoRequest::Kind kind, const std::function<void(IoRequest&)>& fill,
                  std::uint32_t& information) {
        information = 0;
        const auto node = OpenedNode(file);
        if (!node) return kStatusInvalidHandle;
        return node->Call(kind, fill, information);
    }
};

DeviceManager& DeviceManager::Instance() {
    static DeviceManager manager;
    return manager;
}

DeviceManager::DeviceManager() : state_(std::make_unique<DeviceManagerState>()) {}

// The process is ending: every device is removed in order (sleep, stop,
// remove), real bridges included, rather than pulled.
DeviceManager::~DeviceManager() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
    }
    state_->Watch(false);
    std::lock_guard scan(state_->reconcileMutex);
    for (const auto& entry : state_->Devices()) {
        entry.node->RemoveOrderly();
        if (entry.emulated) entry.emulated->Detach();
    }
    std::lock_guard lock(state_->mutex);
    state_->devices.clear();
}

std::vector<std::string> DeviceManager::InterfacePaths(const Guid& interfaceClass) {
    state_->Reconcile();
    std::vector<std::string> paths;
    for (const auto& entry : state_->Devices())
        if (auto path = entry.node->InterfacePath(interfaceClass); !path.empty()) paths.push_back(std::move(path));
    return paths;
}

FileHandle DeviceManager::Open(const std::string& path) {
    std::shared_ptr<DeviceNode> node;
    for (const auto& entry : state_->Devices())
        if (!path.empty() && entry.node->PublishedPath() == path) node = entry.node;
    if (!node || !NtSuccess(node->OpenHandle())) return kInvalidFile;
    std::lock_guard lock(state_->mutex);
    const FileHandle file = state_->nextFile++;
    state_->files[file] = node;
    return file;
}

NtStatus DeviceManager::DeviceIoControl(FileHandle file, std::uint32_t code, std::span<const std::uint8_t> input,
                                        std::span<std::uint8_t> output, std::uint32_t& returned) {
    return state_->Call(file, IoRequest::Kind::IoControl,
                        [&](IoRequest& r) {
                            r.ioControlCode = code;
                            r.input = input;
                            r.buffer = output;
                        },
                        returned);
}

NtStatus DeviceManager::Read(FileHandle file, std::span<std::uint8_t> buffer, std::uint32_t& transferred) {
    return state_->Call(file, IoRequest::Kind::Read, [&](IoRequest& r) { r.buffer = buffer; }, transferred);
}

NtStatus DeviceManager::Write(FileHandle file, std::span<const std::uint8_t> buffer, std::uint32_t& transferred) {
    // The driver reads the caller's data in place; it never writes to a write request's buffer.
    const std::span<std::uint8_t> data(const_cast<std::uint8_t*>(buffer.data()), buffer.size());
    return state_->Call(file, IoRequest::Kind::Write, [&](IoRequest& r) { r.buffer = data; }, transferred);
}

void DeviceManager::Close(FileHandle file) {
    std::shared_ptr<DeviceNode> node;
    {
        std::lock_guard lock(state_->mutex);
        auto found = state_->files.find(file);
        if (found == state_->files.end()) return;
        node = found->second;
        state_->files.erase(found);
    }
    node->CloseHandle();
}

DeviceId DeviceManager::PlugEmulated(std::shared_ptr<UsbFunction> function, const std::string& driver) {
    auto emulated = std::make_shared<EmulatedHostDevice>(std::move(function));
    const DeviceId id = state_->NewId();
    return state_->Attach(id, emulated, "emulated-" + std::to_string(id), "emulator", emulated, driver);
}

void DeviceManager::Unplug(DeviceId id) {
    if (auto entry = state_->Find(id)) state_->RemoveSurprised(*entry);
}

void DeviceManager::UnplugAll() {
    for (const auto& entry : state_->Devices())
        if (entry.emulated) state_->RemoveSurprised(entry);
}

bool DeviceManager::Eject(DeviceId id) {
    const auto entry = state_->Find(id);
    return entry && state_->Eject(*entry);
}

bool DeviceManager::Restart(DeviceId id) {
    const auto entry = state_->Find(id);
    return entry && entry->node->Restart();
}

void DeviceManager::SystemPowerChange(SystemPower state) {
    for (const auto& entry : state_->Devices()) entry.node->SystemPowerChange(state);
}

std::vector<BridgeInfo> DeviceManager::Bridges() {
    state_->Reconcile();
    std::vector<BridgeInfo> bridges;
    for (const auto& entry : state_->Devices()) bridges.push_back(entry.node->Info(false));
    return bridges;
}

std::optional<BridgeInfo> DeviceManager::Describe(const std::string& idOrLocation) {
    state_->Reconcile();
    for (const auto& entry : state_->Devices())
        if (entry.node->Id().location == idOrLocation || std::to_string(entry.node->Id().id) == idOrLocation)
            return entry.node->Info(true);
    return std::nullopt;
}

void DeviceManager::InstallDriver(std::unique_ptr<Driver> driver) {
    if (!driver) return;
    std::lock_guard lock(state_->mutex);
    state_->drivers.push_back(std::move(driver));
}

DeviceManager::ListenerId DeviceManager::Listen(Listener listener) {
    ListenerId id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextListener++;
        state_->listeners[id] = std::move(listener);
    }
    state_->Watch(true);
    return id;
}

void DeviceManager::StopListening(ListenerId id) {
    bool last = false;
    {
        std::lock_guard lock(state_->mutex);
        last = state_->listeners.erase(id) > 0 && state_->listeners.empty();
    }
    if (last) state_->Watch(false);
    // Once this returns the listener is not running, unless it is the caller.
    if (!state_->queue->OnQueueThread()) std::lock_guard delivery(state_->deliveryMutex);
}

}  // namespace murmex::usb
