// What travels on the USB wire, seen from both ends: the setup packet of a
// control transfer, how a transfer ended, and the device side of the wire
// (UsbFunction) that an emulated device implements. The host side lives in
// UsbHostDevice.h; the emulator backend joins the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace murmex::usb {

// bmRequestType bits
inline constexpr std::uint8_t kDirectionIn = 0x80;
inline constexpr std::uint8_t kTypeVendor = 0x40;
inline constexpr std::uint8_t kRecipientDevice = 0x00;
inline constexpr std::uint8_t kRecipientEndpoint = 0x02;
inline constexpr std::uint8_t kRecipientMask = 0x1F;

struct ControlSetup {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;  // bytes of the data stage

    bool IsIn() const { return (requestType & kDirectionIn) != 0; }
};

enum class TransferStatus {
    Completed,
    Stall,      // the device refused the request
    Timeout,
    NoDevice,   // the device has left the bus
    Overflow,   // the device sent more than the buffer holds
    Cancelled,  // the host ended it (pipe abort, device stop)
    Asleep,     // the device is below D0 and did not answer
    Error,
};

struct TransferResult {
    TransferStatus status = TransferStatus::Error;
    std::size_t transferred = 0;  // bytes moved in the data stage

    bool Ok() const { return status == TransferStatus::Completed; }
};

// The hub port a device hangs on.
struct PortStatus {
    bool connected = false;
    bool enabled = false;
};

// The device end of the wire. Calls arrive one at a time, in bus order.
class UsbFunction {
public:
    virtual ~UsbFunction() = default;

    // The 18-byte device descriptor.
    virtual std::vector<std::uint8_t> DeviceDescriptor() const = 0;
    // The whole configuration descriptor (configuration, interface and
    // endpoint descriptors, wTotalLength bytes) of configuration `index`.
    virtual std::vector<std::uint8_t> ConfigurationDescriptor(std::uint8_t index) const = 0;
    virtual TransferStatus SetConfiguration(std::uint8_t value) = 0;

    // A control transfer other than the standard requests above. For IN,
    // `data` has room for setup.length bytes and the result says how many
    // the device sent; for OUT it holds the setup.length bytes sent.
    virtual TransferResult Control(const ControlSetup& setup, std::span<std::uint8_t> data) = 0;

    // A bulk transfer on `endpoint` (bit 7 set = IN: fill `data`; clear =
    // OUT: consume `data`). An IN transfer may end short.
    virtual TransferResult Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data) = 0;

    // False once the device has left the bus; every transfer then ends NoDevice.
    virtual bool Attached() const = 0;

    // Bus-level events the device sees. Defaults: a device that always
    // answers, whose port is always enabled and which sleeps in D3.
    // The device state (1 = D0 .. 4 = D3) the bus moves it to; a transfer
    // below D0 is refused (TransferStatus::Asleep).
    virtual void SetPower(std::uint8_t deviceState) { (void)deviceState; }
    // The shallowest state it can sleep in while keeping its state (its
    // capabilities for S1-S3): 2 = D1, 3 = D2, 4 = D3.
    virtual std::uint8_t SleepState() const { return 4; }
    // Port status and reset: a reset re-enables the port and resets the
    // device's own state machine.
    virtual PortStatus Port() const { return {Attached(), Attached()}; }
    virtual void ResetPort() {}
    // A clear-halt on `endpoint`.
    virtual void ResetPipe(std::uint8_t endpoint) { (void)endpoint; }
    // True when the host side must complete this device's transfers on a
    // thread of its own rather than inside Submit (the "async" option).
    virtual bool CompletesAsynchronously() const { return false; }
    // Called (from any thread) when the device leaves the bus by itself;
    // the host side uses it as its hotplug event. Set once, before use.
    virtual void OnDeparture(std::function<void()> departed) { (void)departed; }
};

}  // namespace murmex::usb
