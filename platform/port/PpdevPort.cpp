/*
 * Maps parallel-port register offsets onto ppdev ioctls, all made through the injected IoctlCall,
 * so an emulated port answers exactly what a kernel would. Claim makes the PPCLAIM call before any
 * object exists and closes the descriptor itself when the claim is refused; the destructor
 * releases the port and closes it. A control write is split in two: bit 5 becomes a data-direction
 * change, cached in direction_, and only the four line bits go to PPWCONTROL.
 */
#include "PpdevPort.h"

#include <linux/ioctl.h>
#include <linux/ppdev.h>
#include <unistd.h>

namespace murmex::port {

namespace {
constexpr std::uint8_t kExtendedControlAfterClaim = 0x34;
constexpr std::uint8_t kLineBits = 0x0F;
constexpr std::uint8_t kDirectionBit = 0x20;
}  // namespace

std::unique_ptr<PpdevPort> PpdevPort::Claim(int fd, IoctlCall ioctl) {
    if (ioctl(fd, PPCLAIM, nullptr) != 0) {
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PpdevPort>(new PpdevPort(fd, std::move(ioctl)));
}

PpdevPort::~PpdevPort() {
    ioctl_(fd_, PPRELEASE, nullptr);
    if (fd_ >= 0) ::close(fd_);
}

std::uint8_t PpdevPort::Read(unsigned offset) {
    // Offsets other than 0, 1, 2 and 0x402 return this starting value.
    unsigned char value = 0xFF;
    switch (offset) {
        case 0: ioctl_(fd_, PPRDATA, &value); break;
        case 1: ioctl_(fd_, PPRSTATUS, &value); break;
        case 2: ioctl_(fd_, PPRCONTROL, &value); break;
        case 0x402: value = kExtendedControlAfterClaim; break;
        default: break;
    }
    return value;
}

void PpdevPort::Write(unsigned offset, std::uint8_t value) {
    if (offset == 0) {
        unsigned char data = value;
        ioctl_(fd_, PPWDATA, &data);
    } else if (offset == 2) {
        SetDirection((value & kDirectionBit) != 0);
        // Writing 0x2B, for example, turns the lines to reverse and then sends 0x0B.
        unsigned char lines = value & kLineBits;
        ioctl_(fd_, PPWCONTROL, &lines);
    }
}

// Only a change reaches the kernel: the link writes the control register
// before every byte and never turns the data lines round.
void PpdevPort::SetDirection(bool reverse) {
    int wanted = reverse ? 1 : 0;
    if (wanted == direction_) return;
    // direction_ changes only when the call succeeds, so a refused change is tried again on the
    // next control write; its starting -1 sends the first one always.
    if (ioctl_(fd_, PPDATADIR, &wanted) == 0) direction_ = wanted;
}

}  // namespace murmex::port
