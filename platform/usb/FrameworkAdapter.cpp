// The framework's adapter: the function device object a FrameworkDriver's
// device sits behind. It runs the framework's standard plug-and-play and
// power policies over the raw requests and hands the framework device only
// the calls it was written for.
#include <atomic>
#include <shared_mutex>

#include "DriverFramework.h"

namespace murmex::usb {

namespace {

class FrameworkAdapter : public DeviceObject {
public:
    FrameworkAdapter(std::unique_ptr<FrameworkDevice> device, std::shared_ptr<PhysicalDevice> physical)
        : device_(std::move(device)), physical_(std::move(physical)) {
        physical_->SetInterfaceState(device_->InterfaceClass(), true);
    }

    std::optional<std::string> Name() const override { return device_->Name(); }
    std::vector<std::string> Describe() const override { return device_->Describe(); }

    void Dispatch(const std::shared_ptr<IoRequest>& request) override {
        switch (request->GetKind()) {
        case IoRequest::Kind::Pnp: Pnp(*request); return;
        case IoRequest::Kind::Power: Power(*request); return;
        default: Io(request); return;
        }
    }

private:
    void Pnp(IoRequest& request) {
        switch (request.pnpMinor) {
        case PnpMinor::StartDevice: request.Complete(Start(request), 0); return;
        case PnpMinor::StopDevice: {
            std::unique_lock lock(state_);
            StopIfStarted();
            break;
        }
        case PnpMinor::SurpriseRemoval:
            // Told at once, even while requests are being dispatched: the
            // device lets them fail on their own.
            surprised_ = true;
            device_->SurpriseRemoval();
            break;
        case PnpMinor::RemoveDevice: {
            std::unique_lock lock(state_);
            if (started_ && !surprised_) device_->Sleep();
            StopIfStarted();
            device_->Remove();
            lock.unlock();
            physical_->SetInterfaceState(device_->InterfaceClass(), false);
            break;
        }
        default: break;  // queries and cancels: nothing to refuse or undo
        }
        request.Complete(physical_->PassDown(request), 0);
    }

    NtStatus Start(IoRequest& request) {
        NtStatus status = physical_->PassDown(request);
        if (!NtSuccess(status)) return status;
        IoRequest query(IoRequest::Kind::Pnp, nullptr);
        query.pnpMinor = PnpMinor::QueryCapabilities;
        DeviceCapabilities capabilities;
        query.capabilities = &capabilities;
        physical_->PassDown(query);
        std::unique_lock lock(state_);
        capabilities_ = capabilities;
        status = device_->Start();
        if (NtSuccess(status)) {
            started_ = true;
            device_->PowerUp();
        }
        return status;
    }

    void StopIfStarted() {
        if (!started_) return;
        device_->Stop();
        started_ = false;
    }

    void Power(IoRequest& request) {
        if (request.powerType == PowerType::System) {
            // The device follows the system into the state its bus says it
            // can keep there, before the system request goes on.
            DevicePower target = DevicePower::Unspecified;
            {
                std::shared_lock lock(state_);
                if (started_)
                    target = request.systemState == SystemPower::Working ? DevicePower::D0
                                                                         : capabilities_.For(request.systemState);
            }
            if (target != DevicePower::Unspecified) physical_->RequestDevicePower(target);
            request.Complete(physical_->PassDown(request), 0);
            return;
        }
        if (request.deviceState == DevicePower::D0) {
            const NtStatus status = physical_->PassDown(request);
            if (NtSuccess(status)) {
                std::unique_lock lock(state_);
                if (started_) device_->PowerUp();
            }
            request.Complete(status, 0);
            return;
        }
        {
            std::unique_lock lock(state_);
            if (started_) device_->Sleep();
        }
        request.Complete(physical_->PassDown(request), 0);
    }

    void Io(const std::shared_ptr<IoRequest>& request) {
        const IoRequest::Kind kind = request->GetKind();
        const bool handleOnly =
            kind == IoRequest::Kind::Create || kind == IoRequest::Kind::Close || kind == IoRequest::Kind::Cleanup;
        std::shared_lock lock(state_);
        if (!started_ && !handleOnly) {
            request->Complete(kStatusDeviceNotReady, 0);
            return;
        }
        device_->Dispatch(request);
    }

    std::unique_ptr<FrameworkDevice> device_;
    std::shared_ptr<PhysicalDevice> physical_;
    // Held shared while a request is dispatched, exclusively while the
    // device starts, stops, sleeps or wakes.
    mutable std::shared_mutex state_;
    std::atomic<bool> started_{false};
    std::atomic<bool> surprised_{false};
    DeviceCapabilities capabilities_;
};

}  // namespace

std::unique_ptr<DeviceObject> FrameworkDriver::AddDevice(std::shared_ptr<PhysicalDevice> physical) {
    if (!physical) return nullptr;
    // The framework device sees the bus's USB device; it keeps the physical
    // device alive for as long as it holds it.
    std::shared_ptr<UsbHostDevice> usb(physical, &physical->Usb());
    auto device = AddFrameworkDevice(std::move(usb));
    if (!device) return nullptr;
    return std::make_unique<FrameworkAdapter>(std::move(device), std::move(physical));
}

}  // namespace murmex::usb
