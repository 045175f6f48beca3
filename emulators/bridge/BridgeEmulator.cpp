/*
 * Implements the USB function the wire talks to by handing every call to Front, which holds the
 * options and all state. Only the device descriptor is put together here, with the product id
 * chosen by model. Front has to stay a complete type wherever the destructor is defined.
 */
#include "BridgeEmulator.h"

#include "BridgeFront.h"
#include "Descriptors.h"

namespace murmex::bridge {

BridgeEmulator::BridgeEmulator(BridgeOptions options) : front_(std::make_unique<Front>(std::move(options))) {}

// Defined here rather than in the header because unique_ptr<Front> needs Front's full type to
// delete it.
BridgeEmulator::~BridgeEmulator() = default;

std::vector<std::uint8_t> BridgeEmulator::DeviceDescriptor() const {
    const bool second = front_->Options().model == BridgeModel::Second;
    // The First model reports kProductId and the Second reports kGen2ProductId, under the same
    // vendor id.
    return Descriptors::Device(kVendorId, second ? kGen2ProductId : kProductId);
}

std::vector<std::uint8_t> BridgeEmulator::ConfigurationDescriptor(std::uint8_t index) const {
    // The configuration descriptor also depends on the model; the index is passed through
    // unchanged.
    return Descriptors::Configuration(index, front_->Options().model);
}

usb::TransferStatus BridgeEmulator::SetConfiguration(std::uint8_t value) { return front_->SetConfiguration(value); }

usb::TransferResult BridgeEmulator::Control(const usb::ControlSetup& setup, std::span<std::uint8_t> data) {
    return front_->Control(setup, data);
}

usb::TransferResult BridgeEmulator::Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data) {
    return front_->Bulk(endpoint, data);
}

bool BridgeEmulator::Attached() const { return front_->Attached(); }
void BridgeEmulator::SetPower(std::uint8_t deviceState) { front_->SetPower(deviceState); }
// SleepState and CompletesAsynchronously are read straight from front_'s options rather than asked
// of the firmware.
std::uint8_t BridgeEmulator::SleepState() const { return front_->Options().sleepState; }
usb::PortStatus BridgeEmulator::Port() const { return front_->Port(); }
void BridgeEmulator::ResetPort() { front_->ResetPort(); }
void BridgeEmulator::ResetPipe(std::uint8_t endpoint) { front_->ResetPipe(endpoint); }
bool BridgeEmulator::CompletesAsynchronously() const { return front_->Options().async; }
// The departure callback is moved into Front, which decides when to call it.
void BridgeEmulator::OnDeparture(std::function<void()> departed) { front_->OnDeparture(std::move(departed)); }

// The counters and the journal all belong to Front; these calls only pass through.
std::uint64_t BridgeEmulator::TransferCount() const { return front_->TransferCount(); }
std::uint64_t BridgeEmulator::AsleepRefusals() const { return front_->AsleepRefusals(); }
void BridgeEmulator::EnableLog(bool on) { front_->EnableLog(on); }
std::vector<TransferRecord> BridgeEmulator::Log() const { return front_->Log(); }
void BridgeEmulator::ClearLog() { front_->ClearLog(); }

}  // namespace murmex::bridge
