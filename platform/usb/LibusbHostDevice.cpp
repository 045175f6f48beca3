/*
 * Offers a real device, opened through libusb, as a UsbHostDevice. Control and bulk transfers are
 * asynchronous libusb transfers, finished on the context's event thread by Submission::Finished.
 * Shared holds the handle, the transfers in flight by endpoint and the completions still running,
 * along with the presence and port flags and a descriptor cache. Transfers hold Shared rather than
 * the device, so a completion may run after the device is gone. handleMutex_ serialises the calls
 * that use or replace the handle. Going below D0 cancels and waits out the transfers in flight,
 * then closes the handle; D0 reopens it and claims interface 0 again if it was claimed.
 */
#include "LibusbHostDevice.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <set>

#include "LibusbContext.h"
#include "SysfsPower.h"

namespace murmex::usb {

namespace {

// Every control and bulk transfer gives up after five seconds with a Timeout result.
constexpr unsigned kTimeoutMs = 5000;
// The only interface claimed or released.
constexpr std::uint8_t kInterfaceNumber = 0;
// Control transfers are tracked in `pending` under endpoint 0, so AbortPipe(0) cancels them.
constexpr std::uint8_t kControlEndpoint = 0;

// LIBUSB_TRANSFER_ERROR, and any status not listed, end as Error.
TransferStatus FromTransferStatus(libusb_transfer_status status) {
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: return TransferStatus::Completed;
    case LIBUSB_TRANSFER_TIMED_OUT: return TransferStatus::Timeout;
    case LIBUSB_TRANSFER_CANCELLED: return TransferStatus::Cancelled;
    case LIBUSB_TRANSFER_STALL: return TransferStatus::Stall;
    case LIBUSB_TRANSFER_NO_DEVICE: return TransferStatus::NoDevice;
    case LIBUSB_TRANSFER_OVERFLOW: return TransferStatus::Overflow;
    case LIBUSB_TRANSFER_ERROR: break;
    }
    return TransferStatus::Error;
}

}  // namespace

// What the device and its transfers in flight share; a completion may run
// after the device object is gone, so it holds this rather than the device.
struct LibusbHostDevice::Shared {
    std::mutex mutex;
    std::condition_variable settled;  // a transfer left `pending` or `completing`
    libusb_device_handle* handle = nullptr;  // nothing below D0
    DevicePower power = DevicePower::D0;
    std::map<libusb_transfer*, std::uint8_t> pending;  // submitted, callback not yet run: endpoint
    std::multiset<std::uint8_t> completing;            // endpoints whose completion is running
    // Cleared by a NoDevice result, a failed reset or the departure notice; nothing in this file
    // sets it back to true.
    std::atomic<bool> present{true};
    std::atomic<bool> portEnabled{true};
    // Descriptors as last read, for looks while the handle is closed.
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>> descriptors;
};

// Owns one libusb transfer and the buffer it points into. After a successful submit, ownership
// passes to Finished through the transfer's user data.
struct LibusbHostDevice::Submission {
    std::shared_ptr<Shared> shared;
    TransferCompletion done;
    libusb_transfer* transfer = nullptr;
    bool control = false;
    bool allowShort = true;
    // The bulk length asked for, used by the short-packet rule.
    std::size_t asked = 0;
    std::span<std::uint8_t> controlIn;  // where the data stage of a control IN goes
    // The setup packet (LIBUSB_CONTROL_SETUP_SIZE bytes) followed by the data stage. It lives with
    // the transfer that uses it.
    std::vector<std::uint8_t> setupAndData;

    ~Submission() {
        if (transfer) libusb_free_transfer(transfer);
    }

    // Runs on the event thread and takes the Submission back. Control results are clipped to
    // controlIn and copied there; for an OUT transfer controlIn is empty, so nothing is copied.
    // The endpoint moves from `pending` to `completing` before the callback runs, so AbortPipe
    // also waits for callbacks still running.
    static void LIBUSB_CALL Finished(libusb_transfer* transfer) {
        std::unique_ptr<Submission> submission(static_cast<Submission*>(transfer->user_data));
        const auto shared = submission->shared;
        TransferResult result{FromTransferStatus(transfer->status),
                              static_cast<std::size_t>(std::max(transfer->actual_length, 0))};
        if (result.status == TransferStatus::NoDevice) shared->present = false;
        if (result.status == TransferStatus::Error) shared->portEnabled = false;
        if (submission->control) {
            result.transferred = std::min(result.transferred, submission->controlIn.size());
            std::copy_n(libusb_control_transfer_get_data(transfer), result.transferred, submission->controlIn.data());
        } else {
            result = ApplyShortRule(result, submission->asked, submission->allowShort);
        }
        std::uint8_t endpoint;
        {
            std::lock_guard lock(shared->mutex);
            // Every submitted transfer was entered in `pending` before libusb_submit_transfer, so
            // the lookup finds it.
            endpoint = shared->pending.at(transfer);
            shared->pending.erase(transfer);
            shared->completing.insert(endpoint);
        }
        auto done = std::move(submission->done);
        // The transfer is freed before `done` runs; `done` was moved out first, so it survives the
        // reset.
        submission.reset();  // frees the transfer
        done(result);
        {
            std::lock_guard lock(shared->mutex);
            // Erasing by iterator removes one entry. Another completion on the same endpoint stays
            // counted.
            shared->completing.erase(shared->completing.find(endpoint));
        }
        // Wakes CloseHandle and AbortPipe waiting for their transfers to drain.
        shared->settled.notify_all();
    }
};

// Takes over the handle Scan opened. It adds its own reference to the device, so a later reopen
// (SetPower D0) can use it after libusb's list is freed.
LibusbHostDevice::LibusbHostDevice(std::shared_ptr<LibusbContext> context, libusb_device* device,
                                   libusb_device_handle* handle, std::filesystem::path usbDevices,
                                   std::string location)
    : context_(std::move(context)), device_(libusb_ref_device(device)), usbDevices_(std::move(usbDevices)),
      location_(std::move(location)), shared_(std::make_shared<Shared>()) {
    // With auto-detach, claiming interface 0 unbinds any kernel driver bound to it.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    shared_->handle = handle;
}

// Closing first cancels and waits for transfers still in flight; the device reference goes last.
LibusbHostDevice::~LibusbHostDevice() {
    {
        std::lock_guard lock(handleMutex_);
        CloseHandle();
    }
    libusb_unref_device(device_);
}

// Maps the result of a synchronous libusb call. LIBUSB_ERROR_NO_DEVICE also marks the device as
// gone.
TransferStatus LibusbHostDevice::Status(int libusbError) {
    switch (libusbError) {
    case LIBUSB_SUCCESS: return TransferStatus::Completed;
    case LIBUSB_ERROR_TIMEOUT: return TransferStatus::Timeout;
    case LIBUSB_ERROR_PIPE: return TransferStatus::Stall;
    case LIBUSB_ERROR_OVERFLOW: return TransferStatus::Overflow;
    case LIBUSB_ERROR_NO_DEVICE:
        shared_->present = false;
        return TransferStatus::NoDevice;
    default: return TransferStatus::Error;
    }
}

// Null while the device is below D0, or once the device is being destroyed.
libusb_device_handle* LibusbHostDevice::OpenHandle() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->handle;
}

// Transfers still in flight are cancelled and waited for (libusb must not
// close a handle under them), except on the event thread, where their
// completions cannot run meanwhile.
void LibusbHostDevice::CloseHandle() {
    // The handle is taken out first, so a Submit racing with this one is refused with Asleep.
    libusb_device_handle* handle = nullptr;
    {
        std::unique_lock lock(shared_->mutex);
        std::swap(handle, shared_->handle);
        // Cancelled under the mutex; the wait releases it so Finished can take entries out of
        // `pending`.
        for (const auto& [transfer, endpoint] : shared_->pending) libusb_cancel_transfer(transfer);
        // Waits only until `pending` is empty; callbacks still running in `completing` are not
        // waited for.
        if (!context_->OnEventThread())
            shared_->settled.wait(lock, [&] { return shared_->pending.empty(); });
    }
    // Already closed, for example by SetPower and then by the destructor: nothing more to do.
    if (!handle) return;
    if (claimed_) libusb_release_interface(handle, kInterfaceNumber);  // claimed again on reopening
    // On the event thread, the context defers the close until the current completion returns.
    context_->Close(handle);
}

// Reads a descriptor through the handle and keeps the longest read of each type and index.
// Example: a 9-byte configuration header, then the full 34 bytes, leaves 34 cached. A later read
// of 9 while asleep returns its first 9. While asleep, a descriptor never read comes back empty.
std::vector<std::uint8_t> LibusbHostDevice::StandardDescriptor(std::uint8_t type, std::uint8_t index,
                                                                std::size_t maxBytes) {
    std::lock_guard handleLock(handleMutex_);
    // wLength is 16 bits, so at most 65535 bytes can be asked for.
    maxBytes = std::min<std::size_t>(maxBytes, std::numeric_limits<std::uint16_t>::max());
    const std::pair key{type, index};
    auto* handle = OpenHandle();
    if (!handle) {
        std::lock_guard lock(shared_->mutex);
        const auto& known = shared_->descriptors[key];
        return {known.begin(), known.begin() + static_cast<std::ptrdiff_t>(std::min(maxBytes, known.size()))};
    }
    // Not under Shared's mutex: a synchronous request handles events too.
    std::vector<std::uint8_t> bytes(maxBytes);
    const int got = libusb_get_descriptor(handle, type, index, bytes.data(), static_cast<int>(bytes.size()));
    // A failed read returns nothing; Status still marks the device gone on NO_DEVICE.
    if (got < 0) {
        Status(got);
        return {};
    }
    bytes.resize(static_cast<std::size_t>(got));
    std::lock_guard lock(shared_->mutex);
    auto& known = shared_->descriptors[key];
    // A shorter read never replaces a longer cached one.
    if (bytes.size() >= known.size()) known = bytes;
    return bytes;
}

std::vector<std::uint8_t> LibusbHostDevice::DeviceDescriptor() {
    return StandardDescriptor(LIBUSB_DT_DEVICE, 0, LIBUSB_DT_DEVICE_SIZE);
}

std::vector<std::uint8_t> LibusbHostDevice::ConfigurationDescriptor(std::uint8_t index, std::size_t maxBytes) {
    return StandardDescriptor(LIBUSB_DT_CONFIG, index, maxBytes);
}

// Asleep when there is no handle. The interface is released before the configuration may change
// and claimed again after, except for configuration 0.
TransferStatus LibusbHostDevice::SetConfiguration(std::uint8_t value) {
    std::lock_guard handleLock(handleMutex_);
    auto* handle = OpenHandle();
    if (!handle) return TransferStatus::Asleep;
    if (claimed_) {
        libusb_release_interface(handle, kInterfaceNumber);
        claimed_ = false;
    }
    // Configuration 0 means none (libusb spells it -1); nothing to claim then.
    const int wanted = value == 0 ? -1 : value;
    int current = -1;
    // A SET_CONFIGURATION is sent only if the current value differs or cannot be read; asking for
    // the configuration already set only claims the interface.
    if (libusb_get_configuration(handle, &current) != LIBUSB_SUCCESS || current != value) {
        const int set = libusb_set_configuration(handle, wanted);
        if (set != LIBUSB_SUCCESS) return Status(set);
    }
    if (value == 0) return TransferStatus::Completed;
    const int claim = libusb_claim_interface(handle, kInterfaceNumber);
    if (claim != LIBUSB_SUCCESS) return Status(claim);
    claimed_ = true;
    return TransferStatus::Completed;
}

// The data stage is clipped to the caller's buffer: setup.length 255 with an 18-byte buffer sends
// wLength 18. IN data lands after the setup bytes and is copied to the caller in Finished. OUT
// data is copied in now.
void LibusbHostDevice::SubmitControl(const ControlSetup& setup, std::span<std::uint8_t> data,
                                     TransferCompletion done) {
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), setup.length));
    auto submission = std::make_unique<Submission>();
    submission->done = std::move(done);
    submission->control = true;
    submission->setupAndData.resize(LIBUSB_CONTROL_SETUP_SIZE + length);
    libusb_fill_control_setup(submission->setupAndData.data(), setup.requestType, setup.request, setup.value,
                              setup.index, length);
    if (setup.IsIn())
        submission->controlIn = data.first(length);
    else
        std::copy_n(data.data(), length, submission->setupAndData.data() + LIBUSB_CONTROL_SETUP_SIZE);
    // If allocation fails, the transfer stays null and Submit completes with Error.
    submission->transfer = libusb_alloc_transfer(0);
    // No device handle yet: Submit sets it under the mutex at submit time.
    if (submission->transfer)
        libusb_fill_control_transfer(submission->transfer, nullptr, submission->setupAndData.data(),
                                     &Submission::Finished, submission.get(), kTimeoutMs);
    Submit(std::move(submission), kControlEndpoint);
}

void LibusbHostDevice::SubmitBulk(std::uint8_t endpoint, std::span<std::uint8_t> data, bool allowShort,
                                  TransferCompletion done) {
    auto submission = std::make_unique<Submission>();
    submission->done = std::move(done);
    submission->allowShort = allowShort;
    submission->asked = data.size();
    // libusb lengths are int. A larger request gets no transfer and fails through Submit, with
    // Error unless the device is gone or asleep.
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Submit(std::move(submission), endpoint);  // no transfer: fails
        return;
    }
    submission->transfer = libusb_alloc_transfer(0);
    if (submission->transfer)
        libusb_fill_bulk_transfer(submission->transfer, nullptr, endpoint, data.data(), static_cast<int>(data.size()),
                                  &Submission::Finished, submission.get(), kTimeoutMs);
    Submit(std::move(submission), endpoint);
}

// Each call ends with exactly one completion: from Finished once libusb accepts the transfer, or
// here at once with the refusal and zero bytes. Gone is checked before asleep, and asleep before a
// missing transfer.
void LibusbHostDevice::Submit(std::unique_ptr<Submission> submission, std::uint8_t endpoint) {
    submission->shared = shared_;
    TransferStatus refused = TransferStatus::Error;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->present)
            refused = TransferStatus::NoDevice;
        else if (!shared_->handle)
            refused = TransferStatus::Asleep;
        else if (submission->transfer) {
            auto* transfer = submission->transfer;
            transfer->dev_handle = shared_->handle;
            // Entered before submitting, and the mutex is held throughout, so an early Finished
            // blocks until the entry exists.
            shared_->pending.emplace(transfer, endpoint);
            const int submitted = libusb_submit_transfer(transfer);
            if (submitted == LIBUSB_SUCCESS) {
                submission.release();  // Finished owns it now
                return;
            }
            // Refused by libusb: the entry is removed, and NO_DEVICE marks the device gone.
            shared_->pending.erase(transfer);
            if (submitted == LIBUSB_ERROR_NO_DEVICE) shared_->present = false;
            refused = submitted == LIBUSB_ERROR_NO_DEVICE ? TransferStatus::NoDevice : TransferStatus::Error;
        }
    }
    auto done = std::move(submission->done);
    submission.reset();
    // Called outside the mutex after the Submission is freed, so `done` may submit again.
    done({refused, 0});
}

bool LibusbHostDevice::Present() const { return shared_->present; }

DeviceCapabilities LibusbHostDevice::Capabilities() { return SysfsCapabilities(usbDevices_, location_); }

// Unspecified is refused. Any lower state closes the handle and records the state. D0 with a
// handle open is already done; a device that is gone gives NoDevice. Otherwise the device is
// reopened and interface 0 claimed again if it was claimed.
TransferStatus LibusbHostDevice::SetPower(DevicePower state) {
    std::lock_guard handleLock(handleMutex_);
    if (state == DevicePower::Unspecified) return TransferStatus::Error;
    if (state != DevicePower::D0) {
        CloseHandle();
        std::lock_guard lock(shared_->mutex);
        shared_->power = state;
        return TransferStatus::Completed;
    }
    if (OpenHandle()) return TransferStatus::Completed;
    if (!shared_->present) return TransferStatus::NoDevice;
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device_, &handle);
    if (opened != LIBUSB_SUCCESS) return Status(opened);
    libusb_set_auto_detach_kernel_driver(handle, 1);
    if (claimed_) {
        const int claim = libusb_claim_interface(handle, kInterfaceNumber);
        if (claim != LIBUSB_SUCCESS) {
            // The new handle is closed on a failed claim, and the device stays in its lower state.
            context_->Close(handle);
            return Status(claim);
        }
    }
    // The handle is published only after the claim, so Submit never uses a handle missing its
    // interface.
    std::lock_guard lock(shared_->mutex);
    shared_->handle = handle;
    shared_->power = DevicePower::D0;
    return TransferStatus::Completed;
}

DevicePower LibusbHostDevice::Power() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->power;
}

// The port reads as enabled only while the device is present.
PortStatus LibusbHostDevice::QueryPort() {
    const bool present = shared_->present;
    return {present, present && shared_->portEnabled};
}

TransferStatus LibusbHostDevice::ResetPort() {
    std::lock_guard handleLock(handleMutex_);
    auto* handle = OpenHandle();
    if (!handle) return TransferStatus::Asleep;
    const int reset = libusb_reset_device(handle);
    // libusb_reset_device returns NOT_FOUND when the device re-enumerated as a different one.
    if (reset == LIBUSB_ERROR_NOT_FOUND) {  // came back as another device: this one is gone
        shared_->present = false;
        return TransferStatus::NoDevice;
    }
    // A successful reset re-enables a port that a transfer Error disabled.
    if (reset == LIBUSB_SUCCESS) shared_->portEnabled = true;
    return Status(reset);
}

TransferStatus LibusbHostDevice::ResetPipe(std::uint8_t endpoint) {
    std::lock_guard handleLock(handleMutex_);
    auto* handle = OpenHandle();
    if (!handle) return TransferStatus::Asleep;
    // Clears a halt (stall) on the endpoint through the open handle.
    return Status(libusb_clear_halt(handle, endpoint));
}

// Cancels the endpoint's transfers in flight and waits until none are pending or running their
// callbacks. It takes no handleMutex_. On the event thread it returns after cancelling, since the
// completions it would wait for run on that thread.
void LibusbHostDevice::AbortPipe(std::uint8_t endpoint) {
    std::unique_lock lock(shared_->mutex);
    for (const auto& [transfer, pipe] : shared_->pending)
        if (pipe == endpoint) libusb_cancel_transfer(transfer);
    if (context_->OnEventThread()) return;
    shared_->settled.wait(lock, [&] {
        return shared_->completing.count(endpoint) == 0 &&
               std::none_of(shared_->pending.begin(), shared_->pending.end(),
                            [&](const auto& entry) { return entry.second == endpoint; });
    });
}

// Holds Shared weakly, so the backend's map does not keep it alive. Once the device and its
// transfers are gone, the notice does nothing.
std::function<void()> LibusbHostDevice::DepartureNotice() const {
    return [weak = std::weak_ptr<Shared>(shared_)] {
        if (auto shared = weak.lock()) shared->present = false;
    };
}

}  // namespace murmex::usb
