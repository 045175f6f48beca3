/*
 * Serves one bridge's requests. Start checks the device descriptor and configuration, selects
 * configuration 1, and marks each of the three fixed pipes open if interface 0 lists its address.
 * Dispatch completes open, close and cleanup at once and refuses everything else until started. It
 * routes reads and writes to bulk pipes and the vendor I/O control to a control transfer. Stop and
 * Remove clear started_, so later requests get device-not-ready. Each bulk transfer completes its
 * request from the USB callback, which holds a shared reference to the request.
 */
#include "TavrinDevice.h"

#include <algorithm>
#include <vector>

#include "ConfigurationDescriptor.h"
#include "VendorRequest.h"

namespace murmex::tavrin {

using usb::IoRequest;
using usb::NtStatus;

namespace {

// Selected at start; Stop selects 0 to deconfigure.
constexpr std::uint8_t kConfiguration = 1;
// Upper bound on the bytes fetched for configuration descriptor 0.
constexpr std::size_t kConfigurationBufferBytes = 1024;
constexpr std::size_t kDeviceDescriptorBytes = 18;
// The 8-byte write status block has an endpoint of its own.
constexpr std::uint32_t kStatusBlockBytes = 8;

}  // namespace

TavrinDevice::TavrinDevice(std::shared_ptr<usb::UsbHostDevice> usb, unsigned unit) : usb_(std::move(usb)), unit_(unit) {}

std::string TavrinDevice::Name() const {
    return "TavrinDevice" + std::to_string(unit_);
}

NtStatus TavrinDevice::Start() {
    // A device descriptor shorter than the standard 18 bytes fails the start before any
    // configuration is read.
    if (usb_->DeviceDescriptor().size() < kDeviceDescriptorBytes) return usb::kStatusUnsuccessful;
    const auto bytes = usb_->ConfigurationDescriptor(0, kConfigurationBufferBytes);
    const auto configuration = usb::ParseConfigurationDescriptor(bytes);
    if (!configuration) return usb::kStatusUnsuccessful;
    const usb::InterfaceInfo* interface = configuration->Find(0, 0);
    if (!interface) return usb::kStatusUnsuccessful;
    // Any failure up to here leaves started_ false and the pipes' open flags untouched.
    if (usb_->SetConfiguration(kConfiguration) != usb::TransferStatus::Completed) return usb::kStatusUnsuccessful;
    // A pipe the bridge does not offer leaves the start standing; requests for it fail.
    for (Pipe* pipe : {&bulkOut_, &bulkIn_, &statusIn_})
        pipe->open = std::any_of(interface->endpoints.begin(), interface->endpoints.end(),
                                 [&](const usb::EndpointInfo& e) { return e.address == pipe->endpoint; });
    started_ = true;
    return usb::kStatusSuccess;
}

void TavrinDevice::Stop() {
    // Only a started device is deconfigured, so a second Stop sends nothing.
    if (started_) usb_->SetConfiguration(0);
    started_ = false;
}

// Unlike Stop, this sends nothing to the device and closes every pipe, so a later Bulk fails at
// once.
void TavrinDevice::Remove() {
    started_ = false;
    for (Pipe* pipe : {&bulkOut_, &bulkIn_, &statusIn_}) pipe->open = false;
}

void TavrinDevice::Dispatch(const std::shared_ptr<IoRequest>& request) {
    switch (request->GetKind()) {
    case IoRequest::Kind::Create:
    case IoRequest::Kind::Close:
    // These succeed even before start or after removal.
    case IoRequest::Kind::Cleanup: request->Complete(usb::kStatusSuccess, 0); return;
    default: break;
    }
    if (!started_) {
        request->Complete(usb::kStatusDeviceNotReady, 0);
        return;
    }
    switch (request->GetKind()) {
    case IoRequest::Kind::Read: Read(request); return;
    case IoRequest::Kind::Write: Write(request); return;
    case IoRequest::Kind::IoControl:
        // This code is accepted and completed with nothing done.
        if (request->ioControlCode == usb::kIoctl800)
            request->Complete(usb::kStatusSuccess, 0);
        else if (request->ioControlCode == usb::kIoctlVendorCommand)
            VendorRequest(request);
        else
            request->Complete(usb::kStatusInvalidParameter, 0);
        return;
    default: request->Complete(usb::kStatusInvalidParameter, 0); return;
    }
}

void TavrinDevice::VendorRequest(const std::shared_ptr<IoRequest>& request) {
    const auto record = usb::VendorRequestIn::Decode(request->input);
    // A record that does not decode is refused before anything reaches the bus.
    if (!record) {
        request->Complete(usb::kStatusInvalidParameter, 0);
        return;
    }
    const usb::ControlSetup setup = record->Setup(usb::kRecipientDevice);

    // Device to host: the data arrive in the request's own buffer, which is as
    // large as the caller's output buffer and no larger.
    std::span<std::uint8_t> data;
    std::vector<std::uint8_t> hostToDevice;
    if (record->deviceToHost) {
        // For example, a 64-byte IN request with a 32-byte output buffer is refused, not
        // truncated.
        if (record->length > request->buffer.size()) {
            request->Complete(usb::kStatusInvalidParameter, 0);
            return;
        }
        data = request->buffer.first(record->length);
    } else if (record->length > 0) {
        // The record carries at most 17 data bytes; more would be read from beyond it.
        if (record->length > usb::VendorRequestIn::kDataBytes) {
            request->Complete(usb::kStatusInvalidParameter, 0);
            return;
        }
        // Only the declared length is copied, so exactly record->length bytes go out; a zero
        // length leaves data empty.
        hostToDevice.assign(record->data.begin(), record->data.begin() + record->length);
        data = hostToDevice;
    }
    const auto result = usb_->Control(setup, data);
    const std::uint32_t returned =
        result.Ok() && record->deviceToHost ? static_cast<std::uint32_t>(result.transferred) : 0;
    request->Complete(usb::ToNtStatus(result.status), returned);
}

void TavrinDevice::Read(const std::shared_ptr<IoRequest>& request) {
    if (request->buffer.empty()) {
        request->Complete(usb::kStatusSuccess, 0);
        return;
    }
    // A read larger than 65536 bytes is cut to 65536; the caller learns this from the completed
    // count, not from an error.
    request->buffer = request->buffer.first(std::min<std::size_t>(request->buffer.size(), bulkIn_.maxTransfer));
    // The choice is made after the cut: a read of exactly 8 bytes goes to 0x83, any other size to
    // 0x82.
    Bulk(request->buffer.size() == kStatusBlockBytes ? statusIn_ : bulkIn_, request, true);
}

void TavrinDevice::Write(const std::shared_ptr<IoRequest>& request) {
    if (request->buffer.empty()) {
        request->Complete(usb::kStatusSuccess, 0);
        return;
    }
    request->buffer = request->buffer.first(std::min<std::size_t>(request->buffer.size(), bulkOut_.maxTransfer));
    // A write is never split: at most the first 65536 bytes are sent.
    Bulk(bulkOut_, request, false);
}

void TavrinDevice::Bulk(const Pipe& pipe, const std::shared_ptr<IoRequest>& request, bool allowShort) {
    // A pipe that Start did not find, or that Remove closed, fails here without touching the bus.
    if (!pipe.open) {
        request->Complete(usb::kStatusUnsuccessful, 0);
        return;
    }
    // allowShort is true for reads and false for writes.
    usb_->SubmitBulk(pipe.endpoint, request->buffer, allowShort, [request](usb::TransferResult result) {
        request->Complete(usb::ToNtStatus(result.status),
                          result.Ok() ? static_cast<std::uint32_t>(result.transferred) : 0);
    });
}

}  // namespace murmex::tavrin
