// One libusb context and the thread that handles its events: every
// asynchronous transfer of the context completes on that thread. Shared by
// the backend and each device it opened, so the thread outlives the last
// transfer; it stops when the last owner lets go.
#pragma once

#include <memory>
#include <thread>

struct libusb_context;
struct libusb_device_handle;

namespace murmex::usb {

class LibusbContext {
public:
    // Nothing when libusb cannot start here (no USB access at all).
    static std::shared_ptr<LibusbContext> Create();
    ~LibusbContext();
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;

    libusb_context* Get() const;
    bool OnEventThread() const { return std::this_thread::get_id() == eventThread_; }
    // Closes `handle` now, or, on the event thread (where libusb must not
    // close a handle), as soon as the current completion has returned.
    void Close(libusb_device_handle* handle);
    // Returns once the event thread has finished the round of events it is
    // in, so no callback that round started is still running. Does not wait
    // on the event thread itself.
    void Settle();

private:
    struct Loop;
    explicit LibusbContext(std::shared_ptr<Loop> loop);

    std::shared_ptr<Loop> loop_;
    std::thread events_;
    std::thread::id eventThread_;
};

}  // namespace murmex::usb
