/*
 * Builds and drives one device's two-level stack. BringUp asks the driver for a function device
 * object above a Bus object that wraps the UsbHostDevice, then sends StartDevice. Every
 * plug-and-play, power and I/O request goes through SendAndWait, which dispatches to the top of
 * the stack and blocks until the driver completes it. The sequence_ mutex lets only one
 * plug-and-play or system power sequence run at a time, and mutex_ guards the state that those
 * sequences share with the I/O path. Call counts the requests in flight, so a removal can clear
 * accepting_, tell the driver, and wait up to kDrainLimit before it sends RemoveDevice.
 */
#include "DeviceNode.h"

#include <future>

namespace murmex::usb {

namespace {

// The status and information count that a request was completed with, carried from the completion
// callback back to the thread waiting on it.
struct Outcome {
    NtStatus status = kStatusSuccess;
    std::uint32_t information = 0;
};

// Dispatches a request to the top of the stack and waits for its completion.
Outcome SendAndWait(DeviceObject& object, IoRequest::Kind kind, const std::function<void(IoRequest&)>& fill) {
    // The promise is shared so that the completion callback stored in the request can run after
    // this frame has returned. Since the driver completes each request exactly once, set_value
    // runs once.
    auto finished = std::make_shared<std::promise<Outcome>>();
    auto outcome = finished->get_future();
    auto request = std::make_shared<IoRequest>(
        kind, [finished](NtStatus status, std::uint32_t information) { finished->set_value({status, information}); });
    // fill is optional: Create, Cleanup and Close pass nullptr because they carry no parameters.
    if (fill) fill(*request);
    object.Dispatch(request);
    // Blocks until the completion runs, whether the driver completed inside Dispatch or later on
    // another thread.
    return outcome.get();
}

}  // namespace

// The bus driver's side of the stack.
class DeviceNode::Bus : public PhysicalDevice {
public:
    // Holds the node weakly because the driver's device object may keep this Bus while the node
    // keeps it in bus_. A strong reference would tie the two together. Calls made after the node
    // is gone find nothing to lock.
    Bus(std::weak_ptr<DeviceNode> node, std::shared_ptr<UsbHostDevice> usb)
        : node_(std::move(node)), usb_(std::move(usb)) {}

    // Only plug-and-play and device power requests are handled here. System power requests succeed
    // without touching the bus, and every other kind is refused because I/O is completed by the
    // function driver.
    NtStatus PassDown(IoRequest& request) override {
        switch (request.GetKind()) {
        case IoRequest::Kind::Pnp: return Pnp(request);
        case IoRequest::Kind::Power:
            if (request.powerType == PowerType::Device) return DevicePowerChange(request.deviceState);
            return kStatusSuccess;
        default: return kStatusInvalidParameter;  // I/O ends at the function driver
        }
    }

    UsbHostDevice& Usb() override { return *usb_; }

    // Goes back through the node so the request enters at the top of the stack, where the driver's
    // own dispatch sees it before passing it down to DevicePowerChange.
    NtStatus RequestDevicePower(DevicePower state) override {
        const auto node = node_.lock();
        if (!node) return kStatusDeviceNotConnected;
        return node->SendPower(PowerType::Device, SystemPower::Unspecified, state);
    }

    // The first class registered sticks, and calls with any other class change nothing. Example:
    // SetInterfaceState(A, true) followed by SetInterfaceState(B, false) leaves A enabled.
    void SetInterfaceState(const Guid& interfaceClass, bool enabled) override {
        const auto node = node_.lock();
        if (!node) return;
        std::lock_guard lock(node->mutex_);
        if (!node->interface_) node->interface_ = interfaceClass;
        if (*node->interface_ == interfaceClass) node->interfaceEnabled_ = enabled;
    }

private:
    NtStatus Pnp(IoRequest& request) {
        switch (request.pnpMinor) {
        // StartDevice succeeds only while the device is still on the bus. Capabilities are filled
        // in only when the request gives somewhere to put them, and every other minor code
        // succeeds with nothing to do.
        case PnpMinor::StartDevice: return usb_->Present() ? kStatusSuccess : kStatusDeviceNotConnected;
        case PnpMinor::QueryCapabilities:
            if (request.capabilities) *request.capabilities = usb_->Capabilities();
            return kStatusSuccess;
        case PnpMinor::QueryDeviceRelations: return kStatusNotSupported;  // a bridge has no children
        default: return kStatusSuccess;
        }
    }

    // Reports to powerReport_ only when the state read back differs from the one before, so asking
    // for the current state sends no event. A failed transfer is turned into its NT status and
    // nothing is reported.
    NtStatus DevicePowerChange(DevicePower state) {
        const DevicePower before = usb_->Power();
        const TransferStatus status = usb_->SetPower(state);
        if (status != TransferStatus::Completed) return ToNtStatus(status);
        const DevicePower now = usb_->Power();
        if (now != before)
            if (const auto node = node_.lock(); node && node->powerReport_) node->powerReport_(now);
        return kStatusSuccess;
    }

    std::weak_ptr<DeviceNode> node_;
    std::shared_ptr<UsbHostDevice> usb_;
};

DeviceNode::DeviceNode(Identity identity, std::shared_ptr<UsbHostDevice> usb, PowerReport powerReport)
    : identity_(std::move(identity)), usb_(std::move(usb)), powerReport_(std::move(powerReport)) {}

DeviceNode::~DeviceNode() = default;

// Copies the pointer under the lock so the caller dispatches without holding mutex_. A driver that
// calls SetInterfaceState during a request needs that mutex.
std::shared_ptr<DeviceObject> DeviceNode::Object() const {
    std::lock_guard lock(mutex_);
    return object_;
}

NtStatus DeviceNode::SendPnp(PnpMinor minor) {
    const auto object = Object();
    if (!object) return kStatusDeviceNotConnected;
    return SendAndWait(*object, IoRequest::Kind::Pnp, [minor](IoRequest& r) { r.pnpMinor = minor; }).status;
}

NtStatus DeviceNode::SendPower(PowerType type, SystemPower system, DevicePower device) {
    const auto object = Object();
    if (!object) return kStatusDeviceNotConnected;
    return SendAndWait(*object, IoRequest::Kind::Power, [&](IoRequest& r) {
               r.powerType = type;
               r.systemState = system;
               r.deviceState = device;
           }).status;
}

void DeviceNode::BringUp(Driver* driver, const std::string& driverName, std::string madeUpName) {
    // Holds sequence_ for the whole bring-up, so a removal that arrives meanwhile waits until
    // StartDevice has returned and then removes a started device.
    std::lock_guard sequence(sequence_);
    {
        std::lock_guard lock(mutex_);
        // A device removed before it was bound stays unbound.
        if (pnp_ == Pnp::Removed) return;
        driverName_ = driverName;
        noDriver_ = driver == nullptr;
        deviceName_ = std::move(madeUpName);
    }
    // Without a driver or without access the node stays Added, and Info reports it as no-driver or
    // no-access.
    if (!driver || !usb_) return;
    // Kept in bus_ as well, so the Bus lives at least as long as the node whatever the driver does
    // with its copy.
    bus_ = std::make_shared<Bus>(weak_from_this(), usb_);
    std::shared_ptr<DeviceObject> object = driver->AddDevice(bus_);
    // When AddDevice refuses the device, it is listed as having no driver even though driverName_
    // was recorded.
    if (!object) {
        std::lock_guard lock(mutex_);
        noDriver_ = true;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        object_ = object;
        // A name given by the driver replaces madeUpName.
        if (auto name = object->Name()) deviceName_ = *name;
    }
    // A failed start leaves pnp_ at Added, so Info shows not-started and PublishedPathLocked
    // publishes no path.
    if (NtSuccess(SendPnp(PnpMinor::StartDevice))) {
        std::lock_guard lock(mutex_);
        pnp_ = Pnp::Started;
    }
}

// Returns false when kDrainLimit passes with requests still in flight. It returns true at once
// when none are in flight.
bool DeviceNode::WaitForRequestsInFlight() {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, kDrainLimit, [this] { return inFlight_ == 0; });
}

void DeviceNode::FinishRemove() {
    // Clearing interfaceEnabled_ along with setting Removed withdraws the published path.
    // Resetting object_ drops only the node's reference, because Call holds its own copy for the
    // length of each request.
    SendPnp(PnpMinor::RemoveDevice);
    std::lock_guard lock(mutex_);
    pnp_ = Pnp::Removed;
    interfaceEnabled_ = false;
    // The driver's object goes once the last request still holding it ends.
    object_.reset();
}

bool DeviceNode::RemoveSurprised() {
    std::lock_guard sequence(sequence_);
    {
        std::lock_guard lock(mutex_);
        if (pnp_ == Pnp::Removed) return false;
        // Closing accepting_ before telling the driver keeps new I/O out while the driver winds
        // down what it has.
        accepting_ = false;
    }
    // The driver hears of it first, so that it ends what it has in flight.
    SendPnp(PnpMinor::SurpriseRemoval);
    // The result of the wait is not checked: a surprise removal goes on to RemoveDevice after at
    // most kDrainLimit, because the device is gone either way.
    WaitForRequestsInFlight();
    FinishRemove();
    return true;
}

bool DeviceNode::Eject() {
    std::lock_guard sequence(sequence_);
    {
        std::lock_guard lock(mutex_);
        if (pnp_ == Pnp::Removed) return false;
    }
    // With no driver object there is nobody to ask, so a driverless device is ejected without a
    // query. After a veto, CancelRemoveDevice takes the driver out of its query-remove state.
    if (Object() && !NtSuccess(SendPnp(PnpMinor::QueryRemoveDevice))) {
        SendPnp(PnpMinor::CancelRemoveDevice);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        accepting_ = false;
    }
    // If the requests in flight outlast kDrainLimit, the eject is undone: I/O is accepted again
    // and the driver gets CancelRemoveDevice.
    if (!WaitForRequestsInFlight()) {
        {
            std::lock_guard lock(mutex_);
            accepting_ = true;
        }
        SendPnp(PnpMinor::CancelRemoveDevice);
        return false;
    }
    FinishRemove();
    return true;
}

// Like a surprise removal, except that the driver is not sent SurpriseRemoval: it sees only
// RemoveDevice, after the bounded wait.
void DeviceNode::RemoveOrderly() {
    std::lock_guard sequence(sequence_);
    {
        std::lock_guard lock(mutex_);
        if (pnp_ == Pnp::Removed) return;
        accepting_ = false;
    }
    WaitForRequestsInFlight();
    FinishRemove();
}

bool DeviceNode::Restart() {
    std::lock_guard sequence(sequence_);
    {
        std::lock_guard lock(mutex_);
        // A node that was never bound to a driver object cannot be restarted.
        if (pnp_ == Pnp::Removed || !object_) return false;
    }
    if (!NtSuccess(SendPnp(PnpMinor::QueryStopDevice))) {
        SendPnp(PnpMinor::CancelStopDevice);
        return false;
    }
    SendPnp(PnpMinor::StopDevice);
    {
        std::lock_guard lock(mutex_);
        // Between StopDevice and StartDevice, pnp_ is Stopped, so the interface path is hidden. If
        // the new start fails, pnp_ stays Stopped.
        pnp_ = Pnp::Stopped;
    }
    const bool started = NtSuccess(SendPnp(PnpMinor::StartDevice));
    std::lock_guard lock(mutex_);
    if (started) pnp_ = Pnp::Started;
    return started;
}

void DeviceNode::SystemPowerChange(SystemPower state) {
    // Taking sequence_ keeps system power apart from plug-and-play sequences. Device power asked
    // for through RequestDevicePower does not take sequence_, so a driver may ask for it while
    // handling this system request.
    std::lock_guard sequence(sequence_);
    {
        std::lock_guard lock(mutex_);
        if (pnp_ == Pnp::Removed) return;
    }
    SendPower(PowerType::System, state, DevicePower::Unspecified);
}

NtStatus DeviceNode::Call(IoRequest::Kind kind, const std::function<void(IoRequest&)>& fill,
                          std::uint32_t& information) {
    // Zeroed first so that every refusal returns 0 here.
    information = 0;
    std::shared_ptr<DeviceObject> object;
    {
        std::lock_guard lock(mutex_);
        // Checking and counting under one lock means that a removal clearing accepting_ afterwards
        // sees this request in inFlight_ and waits for it.
        if (!accepting_ || pnp_ == Pnp::Removed || !object_) return kStatusDeviceNotConnected;
        object = object_;
        ++inFlight_;
    }
    const Outcome outcome = SendAndWait(*object, kind, fill);
    {
        std::lock_guard lock(mutex_);
        // Waking idle_ only when the count reaches zero releases a waiting removal.
        if (--inFlight_ == 0) idle_.notify_all();
    }
    information = outcome.information;
    return outcome.status;
}

NtStatus DeviceNode::OpenHandle() {
    std::uint32_t information = 0;
    const NtStatus status = Call(IoRequest::Kind::Create, nullptr, information);
    // The handle is counted only when the driver accepted the Create. A Create refused after
    // removal began counts nothing.
    if (NtSuccess(status)) {
        std::lock_guard lock(mutex_);
        ++handles_;
    }
    return status;
}

void DeviceNode::CloseHandle() {
    std::uint32_t information = 0;
    // Cleanup then Close, in that order, and their statuses are ignored. After removal both are
    // refused before they reach the driver, yet the count still drops, never below zero.
    Call(IoRequest::Kind::Cleanup, nullptr, information);
    Call(IoRequest::Kind::Close, nullptr, information);
    std::lock_guard lock(mutex_);
    if (handles_ > 0) --handles_;
}

std::string DeviceNode::InterfacePath(const Guid& interfaceClass) const {
    std::lock_guard lock(mutex_);
    // Empty when the driver registered no interface, or an interface of another class.
    return interface_ && *interface_ == interfaceClass ? PublishedPathLocked() : std::string();
}

std::string DeviceNode::PublishedPath() const {
    std::lock_guard lock(mutex_);
    return PublishedPathLocked();
}

std::string DeviceNode::PublishedPathLocked() const {
    // All four conditions must hold, so stopping, beginning a removal or disabling the interface
    // each withdraw the path. Example: location 1-2.3, device name TavrinDevice0 and interface
    // text T give /murmex/usb/1-2.3/TavrinDevice0/T.
    if (pnp_ != Pnp::Started || !accepting_ || !interfaceEnabled_ || !interface_) return {};
    return "/murmex/usb/" + identity_.location + "/" + deviceName_ + "/" + interface_->text;
}

BridgeInfo DeviceNode::Info(bool details) const {
    BridgeInfo info;
    std::shared_ptr<DeviceObject> object;
    {
        std::lock_guard lock(mutex_);
        info.id = identity_.id;
        info.location = identity_.location;
        info.vendor = identity_.vendor;
        info.product = identity_.product;
        info.backend = identity_.backend;
        info.driver = noDriver_ ? "" : driverName_;
        info.deviceName = deviceName_;
        info.handles = handles_;
        // No access takes precedence over no driver, which takes precedence over the plug-and-play
        // state, so a driver that refused AddDevice shows no-driver.
        if (!usb_)
            info.state = BridgeInfo::State::NoAccess;
        else if (noDriver_)
            info.state = BridgeInfo::State::NoDriver;
        else if (pnp_ == Pnp::Started)
            info.state = BridgeInfo::State::Started;
        else if (pnp_ == Pnp::Stopped)
            info.state = BridgeInfo::State::Stopped;
        else
            info.state = BridgeInfo::State::NotStarted;
        info.interfacePath = PublishedPathLocked();
        object = object_;
    }
    // A no-access node has no device to ask, so power and the details keep their defaults.
    if (!usb_) return info;
    info.power = usb_->Power();
    if (!details) return info;
    info.deviceDescriptor = usb_->DeviceDescriptor();
    // 0xFFFF, the largest value a 16-bit length holds, asks for the whole first configuration
    // descriptor.
    info.configurationDescriptor = usb_->ConfigurationDescriptor(0, 0xFFFF);
    info.capabilities = usb_->Capabilities();
    // The driver is asked with no lock held, through the copy taken above, so it can still answer
    // while a removal drops object_.
    if (object) info.driverDetails = object->Describe();
    return info;
}

}  // namespace murmex::usb
