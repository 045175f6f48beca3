#include "LibusbContext.h"

#include <libusb.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace murmex::usb {

// What the event thread needs, owned jointly by it and the context object:
// the object may be destroyed on the event thread itself (the last owner
// letting go inside a completion), and the thread then finishes alone.
struct LibusbContext::Loop {
    libusb_context* context = nullptr;
    std::atomic<bool> stopping{false};
    bool exitWhenDone = false;  // touched only on the event thread
    std::mutex closingMutex;
    std::vector<libusb_device_handle*> closing;
    std::mutex roundMutex;
    std::condition_variable roundDone;
    std::uint64_t rounds = 0;  // rounds of event handling finished

    void Run() {
        // The timeout only bounds how long a lost wake-up could delay the stop.
        timeval wait{0, 250 * 1000};
        while (!stopping) {
            libusb_handle_events_timeout_completed(context, &wait, nullptr);
            CloseDeferred();
            {
                std::lock_guard lock(roundMutex);
                ++rounds;
            }
            roundDone.notify_all();
        }
        if (exitWhenDone) libusb_exit(context);
    }

    void CloseDeferred() {
        std::vector<libusb_device_handle*> handles;
        {
            std::lock_guard lock(closingMutex);
            handles.swap(closing);
        }
        for (auto* handle : handles) libusb_close(handle);
    }
};

std::shared_ptr<LibusbContext> LibusbContext::Create() {
    auto loop = std::make_shared<Loop>();
    if (libusb_init(&loop->context) != LIBUSB_SUCCESS) return nullptr;
    return std::shared_ptr<LibusbContext>(new LibusbContext(std::move(loop)));
}

LibusbContext::LibusbContext(std::shared_ptr<Loop> loop)
    : loop_(std::move(loop)), events_([loop = loop_] { loop->Run(); }), eventThread_(events_.get_id()) {}

LibusbContext::~LibusbContext() {
    loop_->stopping = true;
    libusb_interrupt_event_handler(loop_->context);
    if (OnEventThread()) {
        loop_->exitWhenDone = true;  // outside the event handler, once the completion returns
        events_.detach();
        return;
    }
    events_.join();
    libusb_exit(loop_->context);
}

libusb_context* LibusbContext::Get() const { return loop_->context; }

void LibusbContext::Settle() {
    if (OnEventThread()) return;
    std::unique_lock lock(loop_->roundMutex);
    const auto started = loop_->rounds;
    libusb_interrupt_event_handler(loop_->context);
    loop_->roundDone.wait(lock, [&] { return loop_->rounds > started || loop_->stopping; });
}

void LibusbContext::Close(libusb_device_handle* handle) {
    if (!OnEventThread()) {
        libusb_close(handle);
        return;
    }
    std::lock_guard lock(loop_->closingMutex);
    loop_->closing.push_back(handle);
}

}  // namespace murmex::usb
