// A bridge emulator behind a wire that misbehaves when told: a bulk transfer
// that stalls, bulk transfers held until released, a configuration whose
// first two endpoints trade places. Everything else reaches the emulator.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "BridgeEmulator.h"

namespace murmex::test {

class MisbehavingWire : public usb::UsbFunction {
public:
    explicit MisbehavingWire(std::shared_ptr<bridge::BridgeEmulator> bridge) : bridge_(std::move(bridge)) {}

    // The `n`-th bulk transfer from now (0: the next) stalls; -1: none.
    void StallBulk(int n) {
        std::lock_guard lock(mutex_);
        stallIn_ = n;
    }
    // Bulk transfers wait inside the wire until Release.
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    // True once a bulk transfer waits in the wire.
    bool SomethingHeld() {
        std::lock_guard lock(mutex_);
        return held_ > 0;
    }
    void SwapFirstEndpoints() { swapEndpoints_ = true; }

    std::vector<std::uint8_t> DeviceDescriptor() const override { return bridge_->DeviceDescriptor(); }
    std::vector<std::uint8_t> ConfigurationDescriptor(std::uint8_t index) const override {
        auto bytes = bridge_->ConfigurationDescriptor(index);
        // configuration (9), interface (9), then 7 bytes an endpoint
        constexpr std::size_t kFirstEndpoint = 18, kEndpointBytes = 7;
        if (swapEndpoints_ && bytes.size() >= kFirstEndpoint + 2 * kEndpointBytes)
            std::swap_ranges(bytes.begin() + kFirstEndpoint, bytes.begin() + kFirstEndpoint + kEndpointBytes,
                             bytes.begin() + kFirstEndpoint + kEndpointBytes);
        return bytes;
    }
    usb::TransferStatus SetConfiguration(std::uint8_t value) override { return bridge_->SetConfiguration(value); }
    usb::TransferResult Control(const usb::ControlSetup& setup, std::span<std::uint8_t> data) override {
        return bridge_->Control(setup, data);
    }
    usb::TransferResult Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data) override {
        {
            std::unique_lock lock(mutex_);
            ++held_;
            changed_.wait(lock, [this] { return !holding_; });
            --held_;
            if (stallIn_ >= 0 && stallIn_-- == 0) return {usb::TransferStatus::Stall, 0};
        }
        return bridge_->Bulk(endpoint, data);
    }
    bool Attached() const override { return bridge_->Attached(); }
    void SetPower(std::uint8_t deviceState) override { bridge_->SetPower(deviceState); }
    std::uint8_t SleepState() const override { return bridge_->SleepState(); }
    usb::PortStatus Port() const override { return bridge_->Port(); }
    void ResetPort() override { bridge_->ResetPort(); }
    void ResetPipe(std::uint8_t endpoint) override { bridge_->ResetPipe(endpoint); }
    bool CompletesAsynchronously() const override { return bridge_->CompletesAsynchronously(); }
    void OnDeparture(std::function<void()> departed) override { bridge_->OnDeparture(std::move(departed)); }

private:
    std::shared_ptr<bridge::BridgeEmulator> bridge_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int stallIn_ = -1;
    bool holding_ = false;
    unsigned held_ = 0;
    bool swapEndpoints_ = false;
};

}  // namespace murmex::test
