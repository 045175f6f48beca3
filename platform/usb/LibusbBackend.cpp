/*
 * Finds the listed bridges through libusb and keeps track of the devices it opened. Scan walks
 * libusb's device list and skips unlisted ids. It reports known locations by location alone and
 * opens the rest, retrying refused opens within one shared grace period. For each device it opens,
 * it records a departure notice in Opened, keyed by the libusb_device pointer. The hotplug Watch
 * passes a leaving device to Opened before it calls `changed`, so that device already reads as
 * absent when the caller scans. Opened also keeps the locations whose grace was spent, pruned on
 * each scan to those still present.
 */
#include "LibusbBackend.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "LibusbContext.h"
#include "LibusbHostDevice.h"

namespace murmex::usb {

namespace {

// How long a newly seen device's open is retried while access is refused.
constexpr auto kAccessGrace = std::chrono::seconds(2);
// The pause between tries, so the two-second grace allows at most about twenty further opens of
// one device.
constexpr auto kAccessRetry = std::chrono::milliseconds(100);

// The bus number, then the port path joined by a dash first and dots after: bus 1, ports {2, 3}
// gives "1-2.3". If libusb reports an error (negative depth), the loop does not run and the
// location is the bus number alone.
std::string Location(libusb_device* device) {
    std::uint8_t ports[8];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string location = std::to_string(libusb_get_bus_number(device));
    for (int i = 0; i < depth; ++i) location += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return location;
}

// A linear search on vendor and product together, so an id matches only when both numbers are
// equal.
bool Listed(const std::vector<UsbId>& ids, std::uint16_t vendor, std::uint16_t product) {
    return std::find(ids.begin(), ids.end(), UsbId{vendor, product}) != ids.end();
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// The devices this backend opened, so a hotplug departure reaches them, and
// the locations whose open was refused (their grace is spent).
struct LibusbBackend::Opened {
    std::mutex mutex;
    std::map<libusb_device*, std::function<void()>> departureNotices;
    std::vector<std::string> refused;

    // Runs on the event thread from a hotplug departure. Devices this backend never opened are not
    // in the map and are ignored. The entry is erased after its notice runs, so a second departure
    // for the same pointer does nothing.
    void Departed(libusb_device* device) {
        std::lock_guard lock(mutex);
        const auto found = departureNotices.find(device);
        if (found == departureNotices.end()) return;
        found->second();
        departureNotices.erase(found);
    }
};

// A hotplug registration: one callback per listed id.
struct LibusbBackend::Watch {
    std::vector<libusb_hotplug_callback_handle> handles;
    std::function<void()> changed;
    Opened* opened = nullptr;

    // Registered with this Watch as user data. A departure reaches Opened before `changed` runs,
    // so the device already reports Present() false when the caller scans.
    static int LIBUSB_CALL Event(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* data) {
        auto* watch = static_cast<Watch*>(data);
        if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT) watch->opened->Departed(device);
        watch->changed();
        return 0;  // stay registered
    }
};

// Only the bookkeeping is created here; libusb starts on the first Scan or StartHotplug that has
// ids.
LibusbBackend::LibusbBackend(std::filesystem::path sysfsUsbDevices)
    : sysfs_(std::move(sysfsUsbDevices)), opened_(std::make_unique<Opened>()) {}

// Deregisters the callbacks and waits out a running one before the Watch and Opened they point at
// are destroyed.
LibusbBackend::~LibusbBackend() { StopHotplug(); }

// After a failed start, failed_ stays set and later calls do not try libusb_init again.
bool LibusbBackend::Started() {
    if (!context_ && !failed_) {
        context_ = LibusbContext::Create();
        failed_ = !context_;  // no USB access on this machine: only emulated bridges
    }
    return context_ != nullptr;
}

std::vector<FoundDevice> LibusbBackend::Scan(const std::vector<UsbId>& ids, const std::vector<std::string>& known) {
    std::vector<FoundDevice> found;
    // An empty list returns nothing without starting libusb.
    if (ids.empty() || !Started()) return found;
    // One deadline for the whole scan, so several new devices that are refused share the same two
    // seconds rather than adding up.
    const auto graceEnds = std::chrono::steady_clock::now() + kAccessGrace;
    libusb_device** list = nullptr;
    // On failure the count is negative: the loop does not run and the list is not freed at the
    // end.
    const ssize_t count = libusb_get_device_list(context_->Get(), &list);
    std::vector<std::string> present;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS) continue;
        if (!Listed(ids, descriptor.idVendor, descriptor.idProduct)) continue;
        FoundDevice device{Location(list[i]), nullptr, descriptor.idVendor, descriptor.idProduct, false};
        // Every listed location seen now goes in, including known and refused ones, so pruning at
        // the end keeps their refusals.
        present.push_back(device.location);
        // Already open with the caller: reported with an empty device and not opened a second
        // time.
        if (Contains(known, device.location)) {
            found.push_back(std::move(device));
            continue;
        }
        // Read under the lock, but the retries below run without it, so a hotplug departure is not
        // held up by the sleeps.
        bool graceSpent;
        {
            std::lock_guard lock(opened_->mutex);
            graceSpent = Contains(opened_->refused, device.location);
        }
        libusb_device_handle* handle = nullptr;
        int opened = libusb_open(list[i], &handle);
        // Retries only on an access refusal, only for a location not refused before, and only
        // until the shared deadline.
        while (opened == LIBUSB_ERROR_ACCESS && !graceSpent && std::chrono::steady_clock::now() < graceEnds) {
            std::this_thread::sleep_for(kAccessRetry);
            opened = libusb_open(list[i], &handle);
        }
        std::lock_guard lock(opened_->mutex);
        // Still refused: the first time, the location is recorded so later scans try it just once.
        // The entry is reported with noAccess and no device.
        if (opened == LIBUSB_ERROR_ACCESS) {
            if (!graceSpent) opened_->refused.push_back(device.location);
            device.noAccess = true;
        } else if (opened != LIBUSB_SUCCESS) {
            // The location stays in `present`, but the device is left out of the result.
            continue;  // gone meanwhile, or not a device usbfs can open
        } else {
            // A successful open clears any old refusal, so a later loss of access gets a fresh
            // grace.
            std::erase(opened_->refused, device.location);
            // The host device takes the handle and keeps its own reference to the libusb device.
            // The pointer key below therefore stays valid after the list is freed.
            auto host = std::make_shared<LibusbHostDevice>(context_, list[i], handle, sysfs_, device.location);
            opened_->departureNotices[list[i]] = host->DepartureNotice();
            device.device = std::move(host);
        }
        found.push_back(std::move(device));
    }
    // Freeing with unref drops the list's references; opened devices keep theirs.
    if (count >= 0) libusb_free_device_list(list, 1);
    std::lock_guard lock(opened_->mutex);
    // A refused location no longer present is forgotten, so the same device plugged in again gets
    // the full grace.
    std::erase_if(opened_->refused, [&](const std::string& location) { return !Contains(present, location); });
    return found;
}

// Any earlier watch is removed first, so a repeated call replaces it. False when the list is
// empty, libusb did not start, or libusb cannot report hotplug events here.
bool LibusbBackend::StartHotplug(const std::vector<UsbId>& ids, std::function<void()> changed) {
    StopHotplug();
    if (ids.empty() || !Started() || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) return false;
    watch_ = std::make_unique<Watch>();
    watch_->changed = std::move(changed);
    // A raw pointer into the backend's own Opened, valid because StopHotplug destroys the watch
    // before the backend's members go.
    watch_->opened = opened_.get();
    for (const auto& id : ids) {
        libusb_hotplug_callback_handle handle = 0;
        // One callback per id, matching vendor and product with any device class. No enumeration
        // flag is set, so devices already plugged in raise no arrival; Scan covers those.
        const int registered = libusb_hotplug_register_callback(
            context_->Get(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
            LIBUSB_HOTPLUG_NO_FLAGS, id.vendor, id.product, LIBUSB_HOTPLUG_MATCH_ANY, &Watch::Event, watch_.get(),
            &handle);
        if (registered != LIBUSB_SUCCESS) {
            // Deregisters the ids registered so far; the failed one left no handle.
            StopHotplug();
            return false;
        }
        watch_->handles.push_back(handle);
    }
    return true;
}

// A watch exists only after Started succeeded, so context_ is set whenever this goes past the
// first check.
void LibusbBackend::StopHotplug() {
    if (!watch_) return;
    for (auto handle : watch_->handles) libusb_hotplug_deregister_callback(context_->Get(), handle);
    // A callback already under way finishes before the watch goes.
    context_->Settle();
    watch_.reset();
}

}  // namespace murmex::usb
