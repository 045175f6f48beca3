// One bridge under tavrin2, on the raw requests: the device manager sends it
// every create, close, read, write, I/O control, plug-and-play and power
// request, and it passes the plug-and-play and power requests down to the
// bus itself. Completions of transfers hold the device (shared), so a request
// still finishing after removal never reaches freed state.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BridgePipes.h"
#include "DeviceStack.h"
#include "RequestGate.h"

namespace murmex::tavrin2 {

// The I/O controls of tavrin2 besides the vendor request.
inline constexpr std::uint32_t kIoctlGetConfiguration = 0x220000;
inline constexpr std::uint32_t kIoctlResetDevice = 0x220004;
inline constexpr std::uint32_t kIoctlResetPipe = 0x220008;
// A read or write longer than this is refused.
inline constexpr std::size_t kMaxRequestBytes = 65536;
// How long stop and removal wait for requests in flight before going on
// (removal) or giving up (a query-remove is then refused).
inline constexpr std::chrono::milliseconds kDrainLimit{3000};

class Tavrin2Device : public std::enable_shared_from_this<Tavrin2Device> {
public:
    // `capabilities`: the bus's answer to the capabilities query at add.
    Tavrin2Device(std::shared_ptr<usb::PhysicalDevice> physical, const usb::DeviceCapabilities& capabilities);

    void Dispatch(const std::shared_ptr<usb::IoRequest>& request);
    std::vector<std::string> Describe() const;

private:
    // Plug and play.
    void Pnp(const std::shared_ptr<usb::IoRequest>& request);
    usb::NtStatus Start(usb::IoRequest& request);
    usb::NtStatus Configure();
    usb::NtStatus Stop(usb::IoRequest& request);
    usb::NtStatus QueryRemove(usb::IoRequest& request);
    usb::NtStatus Remove(usb::IoRequest& request, bool surprise);
    void AbortPipes();

    // Power.
    void Power(const std::shared_ptr<usb::IoRequest>& request);
    usb::NtStatus SetDevicePower(usb::IoRequest& request);
    usb::NtStatus SetSystemPower(usb::IoRequest& request);
    // Through the power manager, to this device's own power dispatch.
    usb::NtStatus RequestPower(usb::DevicePower state);
    void PowerDownIfIdle();

    // Create and close.
    void Create(const std::shared_ptr<usb::IoRequest>& request);
    void Close(const std::shared_ptr<usb::IoRequest>& request);

    // Read, write and I/O control.
    void Transfer(const std::shared_ptr<usb::IoRequest>& request, bool in);
    void IoControl(const std::shared_ptr<usb::IoRequest>& request);
    usb::NtStatus CopyConfiguration(usb::IoRequest& request, std::uint32_t& information) const;
    usb::NtStatus VendorRequest(usb::IoRequest& request, std::uint32_t& information);
    void ResetDevice();
    void ClearHaltIfNeeded(BridgePipes::Position pipe, std::uint8_t endpoint);

    std::shared_ptr<usb::PhysicalDevice> physical_;
    usb::UsbHostDevice& usb_;
    const std::optional<usb::DevicePower> idlePower_;
    const usb::DeviceCapabilities capabilities_;

    RequestGate gate_;

    // What the start found; cleared at removal.
    mutable std::mutex configurationMutex_;
    std::vector<std::uint8_t> deviceDescriptor_;
    std::vector<std::uint8_t> configurationDescriptor_;
    std::optional<BridgePipes> pipes_;

    // Open handles and the power requests they cause are kept in step under
    // this lock (never taken by the power dispatch itself), so a close and
    // an open racing cannot leave the bridge asleep under an open handle.
    std::mutex openMutex_;
    std::atomic<unsigned> openHandles_{0};  // read without the lock by Describe
    std::atomic<usb::DevicePower> power_{usb::DevicePower::D0};

    // A pipe whose last transfer failed is cleared before its next one.
    std::array<std::atomic<bool>, BridgePipes::kCount> halted_{};
};

}  // namespace murmex::tavrin2
