/*
 * Emulates the port I/O driver on top of Ports. A device name is parsed into a hex base and a
 * decimal length, and opening it makes Ports open the port holding that base. Each control request
 * then replays its write and read commands against Ports in order. The handle keeps only the range
 * and an open flag.
 */
#include "PortDriver.h"

#include <charconv>
#include <string>

#include "Ports.h"

namespace murmex::port {

namespace {
constexpr std::string_view kPrefix = "\\\\.\\VEXIo\\isa\\io";
constexpr std::string_view kSuffix = "\\override";
constexpr std::size_t kCountBytes = 4;
constexpr std::uint32_t kHighestAddress = 0xFFFF;

bool ParseNumber(std::string_view text, int radix, std::uint32_t& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, radix);
    // The whole text must parse: "37a" in base 10 stops at 'a' and is refused.
    return error == std::errc{} && end == text.data() + text.size();
}
}  // namespace

std::optional<IoRange> ParseDriverDevice(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    name.remove_suffix(kSuffix.size());
    const auto comma = name.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    IoRange range;
    if (!ParseNumber(name.substr(0, comma), 16, range.base) || !ParseNumber(name.substr(comma + 1), 10, range.length))
        return std::nullopt;
    // The range must stay inside the 16-bit port space. Base 0x378 allows at most 0x10000 - 0x378
    // = 0xFC88 bytes, and checking the base first keeps the subtraction from wrapping.
    if (range.length == 0 || range.base > kHighestAddress || range.length > kHighestAddress + 1 - range.base)
        return std::nullopt;
    return range;
}

PortDriverHandle& PortDriverHandle::operator=(PortDriverHandle&& other) noexcept {
    if (this != &other) {
        Close();
        range_ = other.range_;
        open_ = other.open_;
        other.open_ = false;
    }
    return *this;
}

bool PortDriverHandle::Open(std::string_view name) {
    Close();
    const auto range = ParseDriverDevice(name);
    // A range at an extended base opens its port: 0x778 maps to 0x378.
    if (!range || !Ports::Instance().Open(PortBaseOf(range->base))) return false;
    range_ = *range;
    open_ = true;
    return true;
}

// The port itself stays with the process's ports: another handle (the
// extended range) may use it, and the link gives it up at its close.
void PortDriverHandle::Close() { open_ = false; }

bool PortDriverHandle::Control(std::uint32_t code, std::span<const std::uint8_t> input,
                               std::span<std::uint8_t> output, std::uint32_t& returned) {
    returned = 0;
    if (!open_ || code != kPortDriverControl) return false;
    Ports& ports = Ports::Instance();
    std::size_t values = 0;
    std::size_t at = 0;
    while (at < input.size()) {
        const std::uint8_t command = input[at];
        // Writes take three bytes and reads two; any other command byte gives width 0 and fails.
        // Commands run before a failure have already reached the port.
        const std::size_t width = command == kCommandWrite ? 3 : command == kCommandRead ? 2 : 0;
        if (width == 0 || at + width > input.size() || input[at + 1] >= range_.length) return false;
        const std::uint32_t address = range_.base + input[at + 1];
        if (command == kCommandWrite) {
            ports.Out(address, input[at + 2]);
        } else {
            // Each value needs a byte past the count. A 6-byte output holds two values, and a
            // third read fails.
            if (kCountBytes + values >= output.size()) return false;
            output[kCountBytes + values++] = ports.In(address);
        }
        at += width;
    }
    // An output under four bytes can only succeed without reads, and then nothing is reported.
    if (output.size() >= kCountBytes) {
        for (std::size_t i = 0; i < kCountBytes; ++i) output[i] = static_cast<std::uint8_t>(values >> (8 * i));
        returned = static_cast<std::uint32_t>(kCountBytes + values);
    }
    return true;
}

}  // namespace murmex::port
