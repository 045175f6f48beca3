/*
 * Opens a parallel port for port instructions by granting this process two four-byte ranges, the
 * base and base+0x400, and gives both up in the destructor. Elsewhere than x86, every open fails.
 */
#include "DirectPort.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define MURMEX_PORT_INSTRUCTIONS 1
#endif

namespace murmex::port {

namespace {
constexpr unsigned kRangeBytes = 4;
constexpr unsigned kExtendedOffset = 0x400;
}  // namespace

#ifdef MURMEX_PORT_INSTRUCTIONS

std::unique_ptr<DirectPort> DirectPort::Open(std::uint16_t base) {
    if (::ioperm(base, kRangeBytes, 1) != 0) return nullptr;
    // When the extended range is refused, the base range is given back, so a failed open holds no
    // permission.
    if (::ioperm(base + kExtendedOffset, kRangeBytes, 1) != 0) {
        ::ioperm(base, kRangeBytes, 0);
        return nullptr;
    }
    return std::unique_ptr<DirectPort>(new DirectPort(base));
}

DirectPort::~DirectPort() {
    ::ioperm(base_, kRangeBytes, 0);
    ::ioperm(base_ + kExtendedOffset, kRangeBytes, 0);
}

std::uint8_t DirectPort::Read(unsigned offset) { return ::inb(static_cast<unsigned short>(base_ + offset)); }

void DirectPort::Write(unsigned offset, std::uint8_t value) {
    ::outb(value, static_cast<unsigned short>(base_ + offset));
}

#else

std::unique_ptr<DirectPort> DirectPort::Open(std::uint16_t) { return nullptr; }
DirectPort::~DirectPort() = default;
std::uint8_t DirectPort::Read(unsigned) { return 0xFF; }
void DirectPort::Write(unsigned, std::uint8_t) {}

#endif

}  // namespace murmex::port
