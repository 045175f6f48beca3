// One request to a device object, as the I/O, plug-and-play and power
// managers send it. The buffers belong to the caller, who waits for the
// completion. A driver completes a request at once, later from a transfer's
// completion, or passes a plug-and-play or power request down to the bus
// (PhysicalDevice::PassDown) and completes it with the bus's answer.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include "NtStatus.h"
#include "PowerState.h"

namespace murmex::usb {

enum class PnpMinor : std::uint8_t {
    StartDevice,
    QueryRemoveDevice,
    RemoveDevice,
    CancelRemoveDevice,
    StopDevice,
    QueryStopDevice,
    CancelStopDevice,
    QueryCapabilities,
    SurpriseRemoval,
    QueryDeviceRelations,  // one of the minors a function driver only passes down
};

enum class PowerType : std::uint8_t { System, Device };

class IoRequest {
public:
    enum class Kind { Create, Close, Cleanup, Read, Write, IoControl, Pnp, Power };
    using Completion = std::function<void(NtStatus status, std::uint32_t information)>;

    IoRequest(Kind kind, Completion done) : kind_(kind), done_(std::move(done)) {}

    Kind GetKind() const { return kind_; }

    // Read: the buffer to fill. Write: the data. I/O control: the output buffer.
    std::span<std::uint8_t> buffer;
    // I/O control only.
    std::uint32_t ioControlCode = 0;
    std::span<const std::uint8_t> input;

    // Plug and play only.
    PnpMinor pnpMinor = PnpMinor::StartDevice;
    // QueryCapabilities: filled by the bus on the way down, adjusted by the
    // driver on the way back.
    DeviceCapabilities* capabilities = nullptr;

    // Power only (set-power requests): which kind and the state asked for.
    PowerType powerType = PowerType::Device;
    SystemPower systemState = SystemPower::Unspecified;
    DevicePower deviceState = DevicePower::Unspecified;

    // The first call wins; a request is completed exactly once. (Inline, so
    // that a driver built outside the stack's shared object can complete.)
    void Complete(NtStatus status, std::uint32_t information) {
        {
            std::lock_guard lock(mutex_);
            if (completed_) return;
            completed_ = true;
        }
        if (done_) done_(status, information);
    }

private:
    Kind kind_;
    Completion done_;
    std::mutex mutex_;
    bool completed_ = false;
};

}  // namespace murmex::usb
