// Register access by I/O address, as port instructions give it. Each port
// base gets its backend when first used: the /dev/parportN the kernel has at
// that base (ppdev), else port instructions (root, x86). With an emulator
// installed, only the ports it sits at answer (through the same ppdev code).
// A base without a backend reads 0xFF and ignores writes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "PortBackend.h"
#include "PpdevPort.h"

namespace murmex::port {

// The port base an address belongs to and its offset from it: registers
// 0-3 and the extended registers 0x400-0x403.
std::uint16_t PortBaseOf(std::uint32_t address);

// "/dev/parportN" of the port whose base-addr under `procDir`
// (/proc/sys/dev/parport) names `base`; empty when none does.
std::string FindParportDevice(std::uint16_t base, const std::string& procDir = "/proc/sys/dev/parport");

// An emulated port answers the ppdev calls of the ports it sits at:
// the hook gives its ioctl function for a base, or nothing.
using EmulatorHook = std::function<std::optional<IoctlCall>(std::uint16_t base)>;

class Ports {
public:
    static Ports& Instance();

    // Installs (or with an empty hook removes) the emulator; every port
    // opened so far is closed.
    void SetEmulator(EmulatorHook hook);

    // Opens the port's backend when it has none yet; false when nothing answers at the base.
    bool Open(std::uint16_t base);
    std::uint8_t In(std::uint32_t address);
    void Out(std::uint32_t address, std::uint8_t value);
    // Gives the port up (ppdev: released and closed).
    void Close(std::uint16_t base);
    void CloseAll();

private:
    PortBackend* Backend(std::uint16_t base);
    std::unique_ptr<PortBackend> MakeBackend(std::uint16_t base) const;

    EmulatorHook emulator_;
    std::map<std::uint16_t, std::unique_ptr<PortBackend>> open_;
    // The port used last, found again without a look-up.
    std::uint16_t lastBase_ = 0;
    PortBackend* last_ = nullptr;
};

}  // namespace murmex::port
