/*
 * Routes register accesses by I/O address to one backend per port base, made on first use and kept
 * in a map until closed. A backend comes from the emulator hook when one is set, else from the
 * kernel's parport device at that base, else from port instructions. The last backend used is
 * cached, and each close or emulator change clears that cache before the map entry goes.
 */
#include "Ports.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <fstream>

#include "DirectPort.h"

namespace murmex::port {

namespace {
// Masking splits an address: 0x77A gives offset 0x402 and base 0x378.
constexpr std::uint32_t kOffsetBits = 0x403;
// Ports the kernel numbers beyond this are not looked for.
constexpr int kMostParports = 16;

int KernelIoctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }
}  // namespace

std::uint16_t PortBaseOf(std::uint32_t address) { return static_cast<std::uint16_t>(address & ~kOffsetBits); }

std::string FindParportDevice(std::uint16_t base, const std::string& procDir) {
    for (int n = 0; n < kMostParports; ++n) {
        std::ifstream in(procDir + "/parport" + std::to_string(n) + "/base-addr");
        unsigned long first = 0;
        // Only the first number in base-addr is compared.
        if (in >> first && first == base) return "/dev/parport" + std::to_string(n);
    }
    return {};
}

Ports& Ports::Instance() {
    static Ports ports;
    return ports;
}

void Ports::SetEmulator(EmulatorHook hook) {
    CloseAll();
    emulator_ = std::move(hook);
}

bool Ports::Open(std::uint16_t base) { return Backend(base) != nullptr; }

std::uint8_t Ports::In(std::uint32_t address) {
    PortBackend* backend = Backend(PortBaseOf(address));
    return backend ? backend->Read(address & kOffsetBits) : 0xFF;
}

void Ports::Out(std::uint32_t address, std::uint8_t value) {
    if (PortBackend* backend = Backend(PortBaseOf(address))) backend->Write(address & kOffsetBits, value);
}

void Ports::Close(std::uint16_t base) {
    last_ = nullptr;
    open_.erase(base);
}

void Ports::CloseAll() {
    last_ = nullptr;
    open_.clear();
}

PortBackend* Ports::Backend(std::uint16_t base) {
    if (last_ && lastBase_ == base) return last_;
    PortBackend* backend = nullptr;
    if (auto found = open_.find(base); found != open_.end()) {
        backend = found->second.get();
    } else if (auto made = MakeBackend(base)) {
        backend = open_.emplace(base, std::move(made)).first->second.get();
    }
    // A base that gets no backend is not remembered, so every access to it tries to make one
    // again.
    if (backend) {
        lastBase_ = base;
        last_ = backend;
    }
    return backend;
}

std::unique_ptr<PortBackend> Ports::MakeBackend(std::uint16_t base) const {
    // With an emulator in, the machine has only the emulated ports: a test
    // never reaches a real port.
    if (emulator_) {
        auto ioctl = emulator_(base);
        return ioctl ? PpdevPort::Claim(-1, std::move(*ioctl)) : nullptr;
    }
    if (const std::string device = FindParportDevice(base); !device.empty()) {
        const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            // When the device cannot be opened or claimed, port instructions are tried instead.
            if (auto port = PpdevPort::Claim(fd, KernelIoctl)) return port;
        }
    }
    return DirectPort::Open(base);
}

}  // namespace murmex::port
