#include "Tavrin2Device.h"

#include "IdlePower.h"

namespace murmex::tavrin2 {

using usb::DevicePower;
using usb::IoRequest;
using usb::NtStatus;

Tavrin2Device::Tavrin2Device(std::shared_ptr<usb::PhysicalDevice> physical,
                             const usb::DeviceCapabilities& capabilities)
    : physical_(std::move(physical)),
      usb_(physical_->Usb()),
      idlePower_(IdlePowerState(capabilities)),
      capabilities_(capabilities) {}

void Tavrin2Device::Dispatch(const std::shared_ptr<IoRequest>& request) {
    switch (request->GetKind()) {
    case IoRequest::Kind::Create: Create(request); return;
    case IoRequest::Kind::Close: Close(request); return;
    case IoRequest::Kind::Cleanup: request->Complete(usb::kStatusSuccess, 0); return;
    case IoRequest::Kind::Read: Transfer(request, true); return;
    case IoRequest::Kind::Write: Transfer(request, false); return;
    case IoRequest::Kind::IoControl: IoControl(request); return;
    case IoRequest::Kind::Pnp: Pnp(request); return;
    case IoRequest::Kind::Power: Power(request); return;
    }
    request->Complete(usb::kStatusInvalidParameter, 0);
}

// Every open handle counts: the bridge is powered up for the first and
// powered down only when the last one closes.
void Tavrin2Device::Create(const std::shared_ptr<IoRequest>& request) {
    if (!gate_.Enter()) {
        request->Complete(usb::kStatusDeletePending, 0);
        return;
    }
    NtStatus status = usb::kStatusSuccess;
    {
        std::lock_guard lock(openMutex_);
        if (power_ != DevicePower::D0) status = RequestPower(DevicePower::D0);
        if (usb::NtSuccess(status)) ++openHandles_;
    }
    request->Complete(status, 0);
    gate_.Leave();
}

void Tavrin2Device::Close(const std::shared_ptr<IoRequest>& request) {
    {
        std::lock_guard lock(openMutex_);
        if (openHandles_ > 0) --openHandles_;
        if (openHandles_ == 0 && !gate_.Snapshot().removed && idlePower_) RequestPower(*idlePower_);
    }
    request->Complete(usb::kStatusSuccess, 0);
}

void Tavrin2Device::PowerDownIfIdle() {
    std::lock_guard lock(openMutex_);
    if (openHandles_ == 0 && idlePower_ && power_ != *idlePower_) RequestPower(*idlePower_);
}

NtStatus Tavrin2Device::RequestPower(DevicePower state) {
    return physical_->RequestDevicePower(state);
}

void Tavrin2Device::Power(const std::shared_ptr<IoRequest>& request) {
    const NtStatus status =
        request->powerType == usb::PowerType::System ? SetSystemPower(*request) : SetDevicePower(*request);
    request->Complete(status, 0);
}

// D0 counts once the bus has brought the bridge up; a lower state counts
// before the bus takes it down, so nothing is sent to it on the way.
NtStatus Tavrin2Device::SetDevicePower(IoRequest& request) {
    const DevicePower state = request.deviceState;
    if (state == DevicePower::Unspecified) return physical_->PassDown(request);
    if (state != DevicePower::D0) power_ = state;
    const NtStatus status = physical_->PassDown(request);
    if (state == DevicePower::D0 && usb::NtSuccess(status)) power_ = DevicePower::D0;
    return status;
}

// The bridge follows the system: the device request first, then the system
// request down to the bus. Back in the working state, a bridge nobody has
// open goes to its idle state again.
NtStatus Tavrin2Device::SetSystemPower(IoRequest& request) {
    const bool present = !gate_.Snapshot().removed;
    if (present) {
        std::lock_guard lock(openMutex_);
        RequestPower(DevicePowerFor(capabilities_, request.systemState));
    }
    const NtStatus status = physical_->PassDown(request);
    if (present && request.systemState == usb::SystemPower::Working) PowerDownIfIdle();
    return status;
}

std::vector<std::string> Tavrin2Device::Describe() const {
    std::vector<std::string> lines;
    {
        std::lock_guard lock(configurationMutex_);
        if (pipes_) lines = pipes_->Describe();
    }
    lines.push_back("idle power state: " + (idlePower_ ? usb::PowerName(*idlePower_) : std::string("none")));
    lines.push_back("power state: " + usb::PowerName(power_.load()));
    lines.push_back("open handles: " + std::to_string(openHandles_.load()));
    const RequestGate::State gate = gate_.Snapshot();
    lines.push_back("requests: " + std::string(RequestGate::Describe(gate)) + ", " +
                    std::to_string(gate.inFlight) + " in flight");
    return lines;
}

}  // namespace murmex::tavrin2
