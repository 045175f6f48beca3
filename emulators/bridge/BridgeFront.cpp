#include "BridgeFront.h"

#include <algorithm>
#include <exception>
#include <string>

namespace murmex::bridge {

using usb::TransferResult;
using usb::TransferStatus;

BridgeEmulator::Front::Front(BridgeOptions options)
    : options_(std::move(options)),
      firmware_(std::make_unique<Firmware>(options_)),
      journal_(options_.unplugAfter),
      port_(!options_.portOff, options_.sleepState),
      log_(options_.logPath.empty() ? nullptr : std::make_unique<BridgeLog>(options_.logPath)) {}

// The port going off does not undo the configuration the bridge was given
// before it, so a host may still set it; only sleep and departure stop it.
TransferStatus BridgeEmulator::Front::SetConfiguration(std::uint8_t value) {
    const std::lock_guard lock(mutex_);
    FirstUse();
    TransferStatus status = TransferStatus::NoDevice;
    if (journal_.Attached()) {
        const auto refusal = PortRefusal();
        status = refusal == TransferStatus::Asleep ? *refusal : firmware_->SetConfiguration(value);
    }
    if (log_) log_->SetConfiguration(value, status);
    return status;
}

TransferResult BridgeEmulator::Front::Control(const usb::ControlSetup& setup, std::span<std::uint8_t> data) {
    const std::lock_guard lock(mutex_);
    FirstUse();
    const auto kind = setup.IsIn() ? TransferRecord::Kind::ControlIn : TransferRecord::Kind::ControlOut;
    const TransferResult result = Transfer({kind, setup.request, setup.value, setup.length, setup.requestType},
                                           [&] { return firmware_->Control(setup, data); });
    if (log_) log_->Control(setup, result);
    return result;
}

TransferResult BridgeEmulator::Front::Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data) {
    const std::lock_guard lock(mutex_);
    FirstUse();
    const auto kind = (endpoint & usb::kDirectionIn) != 0 ? TransferRecord::Kind::BulkIn : TransferRecord::Kind::BulkOut;
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), 0xFFFFFFFF));
    const TransferResult result = Transfer({kind, endpoint, 0, length}, [&] { return firmware_->Bulk(endpoint, data); });
    if (log_) log_->Bulk(endpoint, data.size(), result);
    return result;
}

bool BridgeEmulator::Front::Attached() const {
    const std::lock_guard lock(mutex_);
    return journal_.Attached();
}

void BridgeEmulator::Front::SetPower(std::uint8_t state) {
    const std::lock_guard lock(mutex_);
    FirstUse();
    if (!journal_.Attached()) return;
    const bool losesState = port_.SetPower(state);
    if (port_.Power() != state) return;  // not a device state
    journal_.Note({TransferRecord::Kind::Power, 0, state, 0});
    if (log_) log_->Power(state);
    if (losesState) Restart();
}

usb::PortStatus BridgeEmulator::Front::Port() const {
    const std::lock_guard lock(mutex_);
    const bool attached = journal_.Attached();
    return {attached, attached && port_.Enabled()};
}

void BridgeEmulator::Front::ResetPort() {
    const std::lock_guard lock(mutex_);
    FirstUse();
    if (!journal_.Attached()) return;
    port_.Enable();
    journal_.Note({TransferRecord::Kind::PortReset, 0, 0, 0});
    if (log_) log_->PortReset();
    Restart();
}

void BridgeEmulator::Front::ResetPipe(std::uint8_t endpoint) {
    const std::lock_guard lock(mutex_);
    FirstUse();
    if (!journal_.Attached()) return;
    journal_.Note({TransferRecord::Kind::PipeReset, endpoint, 0, 0});
    if (log_) log_->PipeReset(endpoint);
}

void BridgeEmulator::Front::OnDeparture(std::function<void()> departed) {
    const std::lock_guard lock(mutex_);
    departed_ = std::move(departed);
    FirstUse();
}

std::uint64_t BridgeEmulator::Front::TransferCount() const {
    const std::lock_guard lock(mutex_);
    return journal_.Count();
}

std::uint64_t BridgeEmulator::Front::AsleepRefusals() const {
    const std::lock_guard lock(mutex_);
    return journal_.AsleepRefusals();
}

std::vector<TransferRecord> BridgeEmulator::Front::Log() const {
    const std::lock_guard lock(mutex_);
    return journal_.Log();
}

void BridgeEmulator::Front::EnableLog(bool on) {
    const std::lock_guard lock(mutex_);
    journal_.EnableLog(on);
}

void BridgeEmulator::Front::ClearLog() {
    const std::lock_guard lock(mutex_);
    journal_.ClearLog();
}

// A transfer the bridge does not see ends at once: port disabled, asleep,
// gone from the bus. Otherwise it is counted and the firmware runs it.
template <typename Run>
TransferResult BridgeEmulator::Front::Transfer(const TransferRecord& record, Run run) {
    if (const auto refusal = PortRefusal()) return {*refusal, 0};
    if (!journal_.Record(record)) return {TransferStatus::NoDevice, 0};
    if (journal_.UsedUp()) departure_.FireAfter(std::chrono::milliseconds(0));
    return run();
}

// Only while the bridge is on the bus; a refusal for sleep is counted.
std::optional<TransferStatus> BridgeEmulator::Front::PortRefusal() {
    const auto refusal = journal_.Attached() ? port_.Refusal() : std::nullopt;
    if (refusal == TransferStatus::Asleep) journal_.RefuseAsleep();
    return refusal;
}

// The leave timer runs from the first time the host uses the bridge.
void BridgeEmulator::Front::FirstUse() {
    if (used_) return;
    used_ = true;
    if (options_.leaveAfter) departure_.FireAfter(*options_.leaveAfter);
}

// The firmware starts over with the card images as they are now; should an
// image have gone meanwhile, the old firmware carries on.
void BridgeEmulator::Front::Restart() {
    try {
        firmware_ = std::make_unique<Firmware>(options_);
    } catch (const std::exception& e) {
        if (log_) log_->Note(std::string("firmware restart failed: ") + e.what());
    }
}

// On the timer's thread: the bridge is off the bus, then the host hears of
// it, outside the lock so that it may call back in.
void BridgeEmulator::Front::Depart() {
    std::function<void()> departed;
    {
        const std::lock_guard lock(mutex_);
        journal_.Pull();
        if (log_) log_->Left();
        departed = departed_;
    }
    if (departed) departed();
}

}  // namespace murmex::bridge
