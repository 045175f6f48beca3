// The port I/O driver the link uses in mode 'N', over the process's ports: a
// device "\\.\VEXIo\isa\io<hex base>,<range>\override" opened per 4-byte
// range, and one I/O control request whose input is a list of commands run
// in order (3, offset, value: write; 4, offset: read). The values read come
// back in order from output byte 4 on; bytes 0-3 hold their count
// (little-endian).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace murmex::port {

inline constexpr std::uint32_t kPortDriverControl = 0x222004;
inline constexpr std::uint8_t kCommandWrite = 3;
inline constexpr std::uint8_t kCommandRead = 4;

struct IoRange {
    std::uint32_t base = 0;
    std::uint32_t length = 0;
};

// The range a device name asks for; nothing for any other name.
std::optional<IoRange> ParseDriverDevice(std::string_view name);

class PortDriverHandle {
public:
    PortDriverHandle() = default;
    ~PortDriverHandle() { Close(); }
    PortDriverHandle(PortDriverHandle&& other) noexcept : range_(other.range_), open_(other.open_) {
        other.open_ = false;
    }
    PortDriverHandle& operator=(PortDriverHandle&& other) noexcept;
    PortDriverHandle(const PortDriverHandle&) = delete;
    PortDriverHandle& operator=(const PortDriverHandle&) = delete;

    // False (and closed) when the name is not the driver's or no port
    // answers at the range.
    bool Open(std::string_view name);
    void Close();
    bool IsOpen() const { return open_; }

    // Runs the command list; false for another code, a command list that
    // breaks off, an offset outside the range, or an output too small for
    // the values read. `returned` is the output bytes used.
    bool Control(std::uint32_t code, std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                 std::uint32_t& returned);

private:
    IoRange range_;
    bool open_ = false;
};

}  // namespace murmex::port
