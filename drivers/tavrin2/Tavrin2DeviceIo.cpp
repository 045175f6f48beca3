// Reads, writes and I/O controls.
#include <algorithm>

#include "StagedTransfer.h"
#include "Tavrin2Device.h"
#include "VendorRequest.h"

namespace murmex::tavrin2 {

using usb::IoRequest;
using usb::NtStatus;
using usb::TransferStatus;

namespace {

// Failures after which the pipe may be halted; a device that left, a
// transfer the host ended or a sleeping device leave it as it was.
bool MayHaltPipe(TransferStatus status) {
    switch (status) {
    case TransferStatus::Stall:
    case TransferStatus::Timeout:
    case TransferStatus::Overflow:
    case TransferStatus::Error: return true;
    default: return false;
    }
}

}  // namespace

// A read or write in one transfer up to 16384 bytes, else in stages. It
// completes with the bytes moved, or with the failing status of the first
// stage that failed: a short count alone would pass as success to a caller
// that does not compare it.
void Tavrin2Device::Transfer(const std::shared_ptr<IoRequest>& request, bool in) {
    if (!gate_.Enter()) {
        request->Complete(usb::kStatusDeletePending, 0);
        return;
    }
    const std::size_t length = request->buffer.size();
    std::optional<BridgePipes> pipes;
    {
        std::lock_guard lock(configurationMutex_);
        pipes = pipes_;
    }
    if (length > kMaxRequestBytes || !pipes) {
        request->Complete(usb::kStatusInvalidParameter, 0);
        gate_.Leave();
        return;
    }
    if (length == 0) {
        request->Complete(usb::kStatusSuccess, 0);
        gate_.Leave();
        return;
    }
    const auto pipe = in ? pipes->ForRead(length) : BridgePipes::kWrite;
    const std::uint8_t endpoint = pipes->endpoint[pipe];
    ClearHaltIfNeeded(pipe, endpoint);
    const bool split = length > kStageBytes;
    if (split) gate_.SplitBegun();
    auto self = shared_from_this();
    SubmitInStages(usb_, endpoint, request->buffer, kStageBytes,
                   [self, request, pipe, split](const StagedResult& result) {
                       if (MayHaltPipe(result.status)) self->halted_[pipe] = true;
                       if (result.status == TransferStatus::Completed)
                           request->Complete(usb::kStatusSuccess, static_cast<std::uint32_t>(result.transferred));
                       else
                           request->Complete(usb::ToNtStatus(result.status), 0);
                       if (split) self->gate_.SplitEnded();
                       self->gate_.Leave();
                   });
}

// Cleared on the dispatching side, never inside a completion, where the
// host's own event handling may be running.
void Tavrin2Device::ClearHaltIfNeeded(BridgePipes::Position pipe, std::uint8_t endpoint) {
    if (!halted_[pipe].exchange(false)) return;
    if (usb_.ResetPipe(endpoint) != TransferStatus::Completed) ResetDevice();
}

// The port is reset only when the hub says it is connected but disabled.
void Tavrin2Device::ResetDevice() {
    const usb::PortStatus port = usb_.QueryPort();
    if (port.connected && !port.enabled) usb_.ResetPort();
}

void Tavrin2Device::IoControl(const std::shared_ptr<IoRequest>& request) {
    if (!gate_.Enter()) {
        request->Complete(usb::kStatusDeletePending, 0);
        return;
    }
    std::uint32_t information = 0;
    NtStatus status = usb::kStatusInvalidParameter;
    switch (request->ioControlCode) {
    case kIoctlGetConfiguration: status = CopyConfiguration(*request, information); break;
    case kIoctlResetDevice:
        ResetDevice();
        status = usb::kStatusSuccess;
        break;
    case usb::kIoctlVendorCommand: status = VendorRequest(*request, information); break;
    default: break;  // kIoctlResetPipe among them: a handle has no pipe of its own to reset
    }
    request->Complete(status, information);
    gate_.Leave();
}

NtStatus Tavrin2Device::CopyConfiguration(IoRequest& request, std::uint32_t& information) const {
    std::lock_guard lock(configurationMutex_);
    if (configurationDescriptor_.empty()) return usb::kStatusDeviceDataError;
    if (request.buffer.size() < configurationDescriptor_.size()) return usb::kStatusInvalidParameter;
    std::copy(configurationDescriptor_.begin(), configurationDescriptor_.end(), request.buffer.begin());
    information = static_cast<std::uint32_t>(configurationDescriptor_.size());
    return usb::kStatusSuccess;
}

// A vendor control transfer addressed to the endpoint. Host-to-device data
// come from the record itself, which holds at most 17 bytes: a longer length
// is refused rather than read from past its end.
NtStatus Tavrin2Device::VendorRequest(IoRequest& request, std::uint32_t& information) {
    auto record = usb::VendorRequestIn::Decode(request.input);
    if (!record) return usb::kStatusInvalidParameter;
    const std::size_t room = record->deviceToHost ? request.buffer.size() : usb::VendorRequestIn::kDataBytes;
    if (record->length > room) return usb::kStatusInvalidParameter;

    const usb::ControlSetup setup = record->Setup(usb::kRecipientEndpoint);
    const std::span<std::uint8_t> data = record->deviceToHost ? request.buffer.first(record->length)
                                                              : std::span<std::uint8_t>(record->data).first(record->length);
    // Device to host takes a short answer; host to device must move it all.
    const auto result = usb::ApplyShortRule(usb_.Control(setup, data), record->length, record->deviceToHost);
    if (!result.Ok()) return usb::ToNtStatus(result.status);
    // The count goes back as the bytes of the output buffer to copy out, so a
    // host-to-device count (sent from the record) never passes that buffer.
    information = static_cast<std::uint32_t>(std::min(result.transferred, request.buffer.size()));
    return usb::kStatusSuccess;
}

}  // namespace murmex::tavrin2
