// One parallel port's registers, by offset from its base (0 data, 1 status,
// 2 control, 3 the register above control, 0x400-0x403 the extended ones).
#pragma once

#include <cstdint>

namespace murmex::port {

class PortBackend {
public:
    virtual ~PortBackend() = default;
    virtual std::uint8_t Read(unsigned offset) = 0;
    virtual void Write(unsigned offset, std::uint8_t value) = 0;
};

}  // namespace murmex::port
