// The bridge's front to the wire. Every call from the wire passes here under
// one lock: the port and power state decide whether it reaches the firmware,
// the journal counts it, the log file (if any) gets its line. A port reset,
// or a sleep deeper than the bridge keeps its state in, puts in a fresh
// firmware. The bridge leaves the bus, by the leave timer or after the
// transfers "unplug" allows, on the departure timer's thread, and the host
// hears of it from there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "BridgeEmulator.h"
#include "BridgeLog.h"
#include "BusPort.h"
#include "DepartureTimer.h"
#include "Firmware.h"
#include "TransferJournal.h"

namespace murmex::bridge {

class BridgeEmulator::Front {
public:
    // Throws std::runtime_error when an image or the log file cannot be opened.
    explicit Front(BridgeOptions options);

    const BridgeOptions& Options() const { return options_; }

    usb::TransferStatus SetConfiguration(std::uint8_t value);
    usb::TransferResult Control(const usb::ControlSetup& setup, std::span<std::uint8_t> data);
    usb::TransferResult Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data);
    bool Attached() const;
    void SetPower(std::uint8_t state);
    usb::PortStatus Port() const;
    void ResetPort();
    void ResetPipe(std::uint8_t endpoint);
    void OnDeparture(std::function<void()> departed);

    std::uint64_t TransferCount() const;
    std::uint64_t AsleepRefusals() const;
    std::vector<TransferRecord> Log() const;
    void EnableLog(bool on);
    void ClearLog();

private:
    template <typename Run>
    usb::TransferResult Transfer(const TransferRecord& record, Run run);
    std::optional<usb::TransferStatus> PortRefusal();
    void FirstUse();
    void Restart();
    void Depart();

    BridgeOptions options_;
    mutable std::mutex mutex_;
    std::unique_ptr<Firmware> firmware_;
    TransferJournal journal_;
    BusPort port_;
    std::unique_ptr<BridgeLog> log_;
    std::function<void()> departed_;
    bool used_ = false;
    // Last, so that it is stopped before anything it touches goes.
    DepartureTimer departure_{[this] { Depart(); }};
};

}  // namespace murmex::bridge
