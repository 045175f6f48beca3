// Plug and play: start, stop and removal, each with its query and cancel.
#include "ByteOrder.h"
#include "ConfigurationDescriptor.h"
#include "Tavrin2Device.h"

namespace murmex::tavrin2 {

using usb::IoRequest;
using usb::NtStatus;
using usb::PnpMinor;

namespace {

constexpr std::size_t kDeviceDescriptorBytes = 18;
// The first read of the configuration descriptor; a longer one is read again whole.
constexpr std::size_t kConfigurationProbeBytes = 521;
constexpr std::size_t kTotalLengthOffset = 2;

}  // namespace

void Tavrin2Device::Pnp(const std::shared_ptr<IoRequest>& request) {
    NtStatus status = usb::kStatusSuccess;
    switch (request->pnpMinor) {
    case PnpMinor::StartDevice: status = Start(*request); break;
    case PnpMinor::QueryStopDevice:
        if (gate_.Snapshot().started && !gate_.QueryStop())
            status = usb::kStatusUnsuccessful;  // a transfer in stages is still out
        else
            status = physical_->PassDown(*request);
        break;
    case PnpMinor::CancelStopDevice:
        gate_.EndStopPending();
        status = physical_->PassDown(*request);
        break;
    case PnpMinor::StopDevice: status = Stop(*request); break;
    case PnpMinor::QueryRemoveDevice: status = QueryRemove(*request); break;
    case PnpMinor::CancelRemoveDevice:
        gate_.CancelRemove();
        status = physical_->PassDown(*request);
        break;
    case PnpMinor::SurpriseRemoval: status = Remove(*request, true); break;
    case PnpMinor::RemoveDevice: status = Remove(*request, false); break;
    default: status = physical_->PassDown(*request); break;
    }
    request->Complete(status, 0);
}

// The bus starts the device first; then the bridge is read and configured.
NtStatus Tavrin2Device::Start(IoRequest& request) {
    const NtStatus down = physical_->PassDown(request);
    if (!usb::NtSuccess(down)) return down;
    // A bridge left asleep by an earlier start is woken to be configured.
    {
        std::lock_guard lock(openMutex_);
        if (power_ != usb::DevicePower::D0) RequestPower(usb::DevicePower::D0);
    }
    const NtStatus status = Configure();
    if (!usb::NtSuccess(status)) return status;
    gate_.SetStarted(true);
    PowerDownIfIdle();
    return usb::kStatusSuccess;
}

NtStatus Tavrin2Device::Configure() {
    auto device = usb_.DeviceDescriptor();
    if (device.size() < kDeviceDescriptorBytes) return usb::kStatusUnsuccessful;
    auto configuration = usb_.ConfigurationDescriptor(0, kConfigurationProbeBytes);
    if (configuration.size() >= kTotalLengthOffset + 2) {
        const std::size_t total = ReadLE16(configuration, kTotalLengthOffset);
        if (total > kConfigurationProbeBytes) configuration = usb_.ConfigurationDescriptor(0, total);
    }
    const auto parsed = usb::ParseConfigurationDescriptor(configuration);
    if (!parsed) return usb::kStatusUnsuccessful;
    // Pipes go by position: a bridge whose pipes are not where they must be
    // would have writes sent to an IN endpoint.
    auto pipes = PipesOf(*parsed);
    if (!pipes) return usb::kStatusUnsuccessful;
    if (usb_.SetConfiguration(parsed->value) != usb::TransferStatus::Completed) return usb::kStatusUnsuccessful;
    std::lock_guard lock(configurationMutex_);
    deviceDescriptor_ = std::move(device);
    configurationDescriptor_ = std::move(configuration);
    pipes_ = pipes;
    for (auto& halted : halted_) halted = false;
    return usb::kStatusSuccess;
}

// Transfers in stages still out are ended and waited for, then the bridge is
// unconfigured. Requests in flight finish first, within a bound.
NtStatus Tavrin2Device::Stop(IoRequest& request) {
    if (gate_.Snapshot().splitInFlight > 0) {
        AbortPipes();
        gate_.WaitUntilNoSplit(kDrainLimit);
    }
    gate_.WaitUntilIdle(kDrainLimit);
    {
        std::lock_guard lock(openMutex_);
        if (power_ != usb::DevicePower::D0) RequestPower(usb::DevicePower::D0);
    }
    const auto unconfigured = usb_.SetConfiguration(0);
    gate_.EndStopPending();
    if (unconfigured != usb::TransferStatus::Completed && usb_.Present()) return usb::ToNtStatus(unconfigured);
    gate_.SetStarted(false);
    return physical_->PassDown(request);
}

// Refused when the requests in flight do not finish within the bound: the
// device then stays and keeps working.
NtStatus Tavrin2Device::QueryRemove(IoRequest& request) {
    if (!gate_.Snapshot().started) return physical_->PassDown(request);
    gate_.QueryRemove();
    if (!gate_.WaitUntilIdle(kDrainLimit)) {
        gate_.CancelRemove();
        return usb::kStatusUnsuccessful;
    }
    return physical_->PassDown(request);
}

NtStatus Tavrin2Device::Remove(IoRequest& request, bool surprise) {
    gate_.MarkRemoved();
    AbortPipes();
    const NtStatus status = physical_->PassDown(request);
    if (surprise) return status;
    // The pipes are aborted, so what is in flight ends soon; should it not,
    // its completion still finds this device, which it holds.
    gate_.WaitUntilIdle(kDrainLimit);
    physical_->SetInterfaceState(usb::kTavrinInterfaceClass, false);
    std::lock_guard lock(configurationMutex_);
    deviceDescriptor_.clear();
    configurationDescriptor_.clear();
    pipes_.reset();
    return status;
}

void Tavrin2Device::AbortPipes() {
    std::optional<BridgePipes> pipes;
    {
        std::lock_guard lock(configurationMutex_);
        pipes = pipes_;
    }
    if (!pipes) return;
    for (std::uint8_t endpoint : pipes->endpoint) usb_.AbortPipe(endpoint);
}

}  // namespace murmex::tavrin2
