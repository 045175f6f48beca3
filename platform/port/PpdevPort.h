// A parallel port through the kernel's ppdev driver (/dev/parportN). The
// kernel is reached through one ioctl function, which an emulated port
// answers too, so this code runs in tests exactly as on a real port.
#pragma once

#include <functional>
#include <memory>

#include "PortBackend.h"

namespace murmex::port {

using IoctlCall = std::function<int(int fd, unsigned long request, void* argument)>;

class PpdevPort final : public PortBackend {
public:
    // Claims the port (PPCLAIM, which leaves the extended control register
    // in the mode the link uses); nullptr when the claim is refused. The
    // port owns `fd` (closed at the end unless negative).
    static std::unique_ptr<PpdevPort> Claim(int fd, IoctlCall ioctl);
    ~PpdevPort() override;

    // Data, status and control; the control register's four line bits and
    // its direction bit (bit 5). Register 3, the status register's write
    // and the extended control register have no ppdev call and are left
    // alone; the extended control register reads as the claim set it.
    std::uint8_t Read(unsigned offset) override;
    void Write(unsigned offset, std::uint8_t value) override;

private:
    PpdevPort(int fd, IoctlCall ioctl) : fd_(fd), ioctl_(std::move(ioctl)) {}
    void SetDirection(bool reverse);

    int fd_;
    IoctlCall ioctl_;
    int direction_ = -1;  // unknown until first set
};

}  // namespace murmex::port
