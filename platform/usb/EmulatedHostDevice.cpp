/*
 * Presents a UsbFunction emulation as a UsbHostDevice. Each call that reaches the function runs
 * under wire_, and most first check OnWire, so a detached or unattached function yields empty
 * descriptors or NoDevice. When the function completes asynchronously, transfers queue to one
 * worker thread, which runs them in order and calls their completions off the submitting thread.
 * Otherwise Submit runs the transfer and calls its completion before it returns. AbortPipe cancels
 * an endpoint's queued transfers and waits for the one running on that endpoint.
 */
#include "EmulatedHostDevice.h"

#include <algorithm>

namespace murmex::usb {

EmulatedHostDevice::EmulatedHostDevice(std::shared_ptr<UsbFunction> function)
    : function_(std::move(function)), async_(function_->CompletesAsynchronously()) {
    if (async_) worker_ = std::thread([this] { Work(); });
}

EmulatedHostDevice::~EmulatedHostDevice() {
    if (!async_) return;
    {
        std::lock_guard lock(queueMutex_);
        // Setting stopping_ under queueMutex_ wakes Work through its wait predicate. Work returns
        // only when the queue is empty, so transfers already queued still run.
        stopping_ = true;
    }
    queued_.notify_all();
    // A destructor running on the worker itself, from inside a completion, cannot join its own
    // thread, so it detaches instead.
    if (std::this_thread::get_id() == worker_.get_id())
        worker_.detach();
    else
        worker_.join();
}

bool EmulatedHostDevice::OnWire() const {
    return !detached_ && function_->Attached();
}

std::vector<std::uint8_t> EmulatedHostDevice::DeviceDescriptor() {
    std::lock_guard lock(wire_);
    if (!OnWire()) return {};
    return function_->DeviceDescriptor();
}

std::vector<std::uint8_t> EmulatedHostDevice::ConfigurationDescriptor(std::uint8_t index, std::size_t maxBytes) {
    std::lock_guard lock(wire_);
    if (!OnWire()) return {};
    auto descriptor = function_->ConfigurationDescriptor(index);
    if (descriptor.size() > maxBytes) descriptor.resize(maxBytes);
    return descriptor;
}

TransferStatus EmulatedHostDevice::SetConfiguration(std::uint8_t value) {
    std::lock_guard lock(wire_);
    if (!OnWire()) return TransferStatus::NoDevice;
    return function_->SetConfiguration(value);
}

void EmulatedHostDevice::SubmitControl(const ControlSetup& setup, std::span<std::uint8_t> data,
                                       TransferCompletion done) {
    Submit({0, [this, setup, data] {
                // The data stage is cut to the setup's length and the reported count is capped to
                // it. Example: with a 64-byte buffer and a length of 18, the function sees 18
                // bytes, and a claimed 20 is reported as 18.
                TransferResult result = function_->Control(setup, data.first(std::min<std::size_t>(data.size(), setup.length)));
                result.transferred = std::min<std::size_t>(result.transferred, setup.length);
                return result;
            },
            std::move(done)});
}

void EmulatedHostDevice::SubmitBulk(std::uint8_t endpoint, std::span<std::uint8_t> data, bool allowShort,
                                    TransferCompletion done) {
    Submit({endpoint, [this, endpoint, data, allowShort] {
                TransferResult result = function_->Bulk(endpoint, data);
                // A function claiming more bytes than the buffer holds gets Overflow with the
                // whole buffer counted. Example: a 512-byte buffer with 600 claimed gives Overflow
                // and 512.
                if (result.transferred > data.size()) result = {TransferStatus::Overflow, data.size()};
                return ApplyShortRule(result, data.size(), allowShort);
            },
            std::move(done)});
}

void EmulatedHostDevice::Submit(Transfer transfer) {
    if (async_) {
        {
            std::lock_guard lock(queueMutex_);
            // Once stopping has begun, a transfer is failed at once with NoDevice instead of
            // queueing for a worker that is exiting.
            if (!stopping_) {
                queue_.push_back(std::move(transfer));
                queued_.notify_one();
                return;
            }
        }
        transfer.done({TransferStatus::NoDevice, 0});
        return;
    }
    TransferResult result{TransferStatus::NoDevice, 0};
    {
        std::lock_guard lock(wire_);
        // The completion runs after wire_ is released, so it can submit again without blocking on
        // that mutex.
        if (OnWire()) result = transfer.run();
    }
    transfer.done(result);
}

void EmulatedHostDevice::Work() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Transfer transfer = std::move(queue_.front());
        queue_.pop_front();
        // running_ records the endpoint on the wire so AbortPipe can wait for it. queueMutex_ is
        // released while the transfer runs so that Submit and AbortPipe are not blocked.
        running_ = transfer.endpoint;
        lock.unlock();
        TransferResult result{TransferStatus::NoDevice, 0};
        {
            std::lock_guard wire(wire_);
            if (OnWire()) result = transfer.run();
        }
        // The completion runs with no lock held, so it may submit or abort from inside.
        transfer.done(result);
        lock.lock();
        running_.reset();
        finished_.notify_all();
    }
}

bool EmulatedHostDevice::Present() const {
    std::lock_guard lock(wire_);
    return OnWire();
}

DeviceCapabilities EmulatedHostDevice::Capabilities() {
    std::uint8_t sleep = 4;
    {
        std::lock_guard lock(wire_);
        // The function's sleep state is clamped to 2 through 4 before the cast: 1 gives 2, and 7
        // gives 4.
        sleep = std::clamp<std::uint8_t>(function_->SleepState(), 2, 4);
    }
    return CapabilitiesSleepingIn(static_cast<DevicePower>(sleep));
}

TransferStatus EmulatedHostDevice::SetPower(DevicePower state) {
    // Unspecified is refused before the wire is touched.
    if (state == DevicePower::Unspecified) return TransferStatus::Error;
    std::lock_guard lock(wire_);
    if (!OnWire()) return TransferStatus::NoDevice;
    function_->SetPower(static_cast<std::uint8_t>(state));
    power_ = state;
    return TransferStatus::Completed;
}

PortStatus EmulatedHostDevice::QueryPort() {
    std::lock_guard lock(wire_);
    // Unlike the other calls, this needs only detached_ clear; the function is asked even when it
    // reports itself unattached.
    if (detached_) return {};
    return function_->Port();
}

TransferStatus EmulatedHostDevice::ResetPort() {
    std::lock_guard lock(wire_);
    if (!OnWire()) return TransferStatus::NoDevice;
    function_->ResetPort();
    return TransferStatus::Completed;
}

TransferStatus EmulatedHostDevice::ResetPipe(std::uint8_t endpoint) {
    std::lock_guard lock(wire_);
    if (!OnWire()) return TransferStatus::NoDevice;
    function_->ResetPipe(endpoint);
    return TransferStatus::Completed;
}

void EmulatedHostDevice::AbortPipe(std::uint8_t endpoint) {
    if (!async_) return;  // nothing is ever left pending
    std::deque<Transfer> aborted;
    {
        std::unique_lock lock(queueMutex_);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->endpoint == endpoint) {
                aborted.push_back(std::move(*it));
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
        // The one on the wire cannot be pulled back; it ends on its own
        // (unless this is its own completion asking).
        if (std::this_thread::get_id() != worker_.get_id())
            finished_.wait(lock, [&] { return running_ != endpoint; });
    }
    // Cancelled completions run after queueMutex_ is released, in queue order.
    for (auto& transfer : aborted) transfer.done({TransferStatus::Cancelled, 0});
}

void EmulatedHostDevice::Detach() {
    detached_ = true;
}

void EmulatedHostDevice::OnDeparture(std::function<void()> departed) {
    // Forwards the departure callback to the function, which decides when it fires.
    function_->OnDeparture(std::move(departed));
}

}  // namespace murmex::usb
