/*
 * Gives UsbHostDevice a blocking control call built on SubmitControl, defaults for the optional
 * bus operations that describe a device the host cannot power-manage or reset, and the mapping
 * from transfer outcomes to NT status codes along with the short-transfer rule.
 */
#include "UsbHostDevice.h"

#include <future>

namespace murmex::usb {

TransferResult UsbHostDevice::Control(const ControlSetup& setup, std::span<std::uint8_t> data) {
    std::promise<TransferResult> finished;
    auto result = finished.get_future();
    // The promise lives on this stack frame; that holds because get() below blocks until the
    // completion has set it, whether it ran inside SubmitControl or later on another thread.
    SubmitControl(setup, data, [&finished](TransferResult r) { finished.set_value(r); });
    return result.get();
}

DeviceCapabilities UsbHostDevice::Capabilities() {
    return CapabilitiesSleepingIn(DevicePower::D3);
}

TransferStatus UsbHostDevice::SetPower(DevicePower state) {
    // Only D0 succeeds, so the device can be asked to stay on but never to sleep.
    return state == DevicePower::D0 ? TransferStatus::Completed : TransferStatus::Error;
}

PortStatus UsbHostDevice::QueryPort() {
    const bool present = Present();
    // Connected and enabled both simply follow Present().
    return {present, present};
}

TransferStatus UsbHostDevice::ResetPipe(std::uint8_t endpoint) {
    (void)endpoint;
    return TransferStatus::Error;
}

NtStatus ToNtStatus(TransferStatus status) {
    switch (status) {
    case TransferStatus::Completed: return kStatusSuccess;
    case TransferStatus::Timeout: return kStatusIoTimeout;
    case TransferStatus::NoDevice: return kStatusDeviceNotConnected;
    case TransferStatus::Overflow: return kStatusDataOverrun;
    case TransferStatus::Cancelled: return kStatusCancelled;
    case TransferStatus::Asleep: return kStatusDeviceNotReady;
    case TransferStatus::Stall:
    // Stall and Error, like any value outside the enum, fall through to kStatusUnsuccessful.
    case TransferStatus::Error: break;
    }
    return kStatusUnsuccessful;
}

TransferResult ApplyShortRule(TransferResult result, std::size_t asked, bool allowShort) {
    // Only successes can change: asking 64 bytes, moving 60 with allowShort false turns the result
    // into Error while transferred stays 60; failed results pass through unchanged.
    if (result.Ok() && !allowShort && result.transferred != asked) result.status = TransferStatus::Error;
    return result;
}

}  // namespace murmex::usb
