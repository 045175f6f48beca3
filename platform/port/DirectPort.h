// A parallel port through port instructions (ioperm + inb/outb): x86 only,
// and only with the privilege to open the port range (root).
#pragma once

#include <cstdint>
#include <memory>

#include "PortBackend.h"

namespace murmex::port {

class DirectPort final : public PortBackend {
public:
    // nullptr when the ranges base..base+3 and base+0x400..+0x403 cannot be opened.
    static std::unique_ptr<DirectPort> Open(std::uint16_t base);
    ~DirectPort() override;

    std::uint8_t Read(unsigned offset) override;
    void Write(unsigned offset, std::uint8_t value) override;

private:
    explicit DirectPort(std::uint16_t base) : base_(base) {}
    std::uint16_t base_;
};

}  // namespace murmex::port
