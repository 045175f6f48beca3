/*
 * Splits the option string on commas: the first item is the image path, and each later item is a
 * bare name or a name=value pair checked against the known options. A repeated option overrides
 * the earlier one, except flip, which accumulates.
 */
#include "LptOptions.h"

#include <charconv>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace murmex::lptrecorder {

namespace {

std::uint64_t Number(std::string_view name, std::string_view text) {
    int radix = 10;
    // from_chars takes no 0x prefix, so the prefix is stripped and the radix set: 0x278 parses as
    // 278 in base 16, giving 632.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        radix = 16;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, radix);
    // Empty text (as in port= or port=0x), a sign, or anything left over (such as 12ab in decimal)
    // is rejected.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        throw std::invalid_argument("lpt emulator: bad number for " + std::string(name));
    return value;
}

// Times stay far from overflowing the virtual clock.
std::uint64_t Bounded(std::string_view name, std::uint64_t value) {
    constexpr std::uint64_t kMost = 1'000'000'000;
    if (value > kMost) throw std::invalid_argument("lpt emulator: " + std::string(name) + " too large");
    return value;
}

}  // namespace

LptOptions ParseLptOptions(const std::string& text) {
    LptOptions options;
    std::vector<std::string_view> items;
    // find returns npos on the last item, and substr(0, npos) takes the rest; a trailing comma
    // leaves an empty last item, which then fails as an unknown option.
    for (std::string_view rest = text;;) {
        const auto comma = rest.find(',');
        items.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // The loop always pushes at least one item, so front is valid; an empty string or a leading
    // comma means no image.
    if (items.front().empty()) throw std::invalid_argument("lpt emulator: no image");
    options.image = items.front();
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::string_view item = items[i];
        const auto equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
        // absent must stand bare; absent=1 falls through to the unknown-option error, as does log
        // with no value.
        if (name == "absent" && equals == std::string_view::npos) {
            options.absent = true;
        } else if (name == "port") {
            const std::uint64_t port = Number(name, value);
            if (port == 0 || port > 0xFFFF) throw std::invalid_argument("lpt emulator: bad port");
            options.port = static_cast<std::uint16_t>(port);
        } else if (name == "stall") {
            options.stall = Number(name, value);
        } else if (name == "flip") {
            options.flips.insert(Number(name, value));
        } else if (name == "slow") {
            options.slowUs = Bounded(name, Number(name, value));
        } else if (name == "access-ns") {
            options.accessNs = Bounded(name, Number(name, value));
        } else if (name == "log" && !value.empty()) {
            options.log = value;
        } else {
            throw std::invalid_argument("lpt emulator: unknown option " + std::string(item));
        }
    }
    return options;
}

}  // namespace murmex::lptrecorder
