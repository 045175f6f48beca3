// Parsing of the option string that plugs an emulated bridge in.
#include <charconv>
#include <iterator>
#include <stdexcept>

#include "BridgeEmulator.h"

namespace murmex::bridge {

namespace {

// An optional "0x" or "0X" prefix switches to base 16. "0x" alone is not stripped: base 10 then
// reads only the "0", and because the end does not match, the call throws. Signs, empty digits,
// trailing characters and values over 64 bits all throw.
std::uint64_t ParseNumber(std::string_view option, std::string_view digits) {
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
        throw std::invalid_argument("bridge emulator option '" + std::string(option) + "' needs a number");
    return value;
}

template <typename Number>
Number ParseBounded(std::string_view option, std::string_view digits) {
    const std::uint64_t value = ParseNumber(option, digits);
    // ~Number{} converted back to Number is the largest value of that unsigned type, including
    // uint8_t and uint16_t after integer promotion. For example, short-answers=70000 is over 65535
    // and throws, while 65535 passes.
    if (value > static_cast<std::uint64_t>(static_cast<Number>(~Number{})))
        throw std::invalid_argument("bridge emulator option '" + std::string(option) + "' is out of range");
    return static_cast<Number>(value);
}

// "D1".."D3": the device state as the bus numbers it (2 = D1 .. 4 = D3).
std::uint8_t ParseSleepState(std::string_view option, std::string_view state) {
    // Matching is case-sensitive. "D2" is index 1 and becomes 3, and "d2" throws.
    constexpr std::string_view kStates[] = {"D1", "D2", "D3"};
    for (std::uint8_t i = 0; i < std::size(kStates); ++i)
        if (state == kStates[i]) return static_cast<std::uint8_t>(i + 2);
    throw std::invalid_argument("bridge emulator option '" + std::string(option) + "' needs D1, D2 or D3");
}

void ApplyOption(BridgeOptions& options, std::string_view option) {
    // The name is the text before the first '=' and the argument is everything after it, so
    // "log=a=b" logs to "a=b". `hasArgument` tells "name=" with an empty argument apart from a
    // bare "name".
    const std::size_t equals = option.find('=');
    const std::string_view name = option.substr(0, equals);
    const std::string_view argument = equals == std::string_view::npos ? std::string_view{} : option.substr(equals + 1);
    const bool hasArgument = equals != std::string_view::npos;

    // The flags take no argument. "mmc=1" reaches the second branch, matches nothing there and is
    // rejected as unknown.
    if (!hasArgument) {
        if (name == "mmc") return void(options.mmc = true);
        if (name == "busy") return void(options.neverReady = true);
        if (name == "crc") return void(options.corruptCrc = true);
        if (name == "datacrc") return void(options.corruptDataCrc = true);
        if (name == "short") return void(options.shortReads = true);
        if (name == "nocard") return void(options.noCard = true);
        if (name == "gen2") return void(options.model = BridgeModel::Second);
        if (name == "port-off") return void(options.portOff = true);
        if (name == "async") return void(options.async = true);
    } else {
        // "mmc1=" and "log=" with empty paths match nothing and end in the unknown-option error.
        if (name == "mmc1" && !argument.empty()) return void(options.secondMmcPath = std::string(argument));
        // bad, refuse-clock and refuse-mode may repeat, and each one appends a value. The
        // single-valued options are overwritten, so the last one given wins.
        if (name == "bad") return options.badBlocks.push_back(ParseBounded<std::uint32_t>(option, argument));
        if (name == "refuse-clock") return options.refusedClocks.push_back(ParseBounded<unsigned>(option, argument));
        if (name == "refuse-mode") return options.refusedModes.push_back(ParseBounded<unsigned>(option, argument));
        // unplug accepts the full 64-bit range, with no narrower bound.
        if (name == "unplug") return void(options.unplugAfter = ParseNumber(option, argument));
        if (name == "ready-after") return void(options.readyAfter = ParseBounded<unsigned>(option, argument));
        if (name == "short-answers") return void(options.shortAnswers = ParseBounded<std::uint16_t>(option, argument));
        if (name == "reject-write") return void(options.rejectWrite = ParseBounded<std::uint32_t>(option, argument));
        if (name == "sleep") return void(options.sleepState = ParseSleepState(option, argument));
        // leave counts milliseconds, up to the uint32_t maximum. For example, leave=1500 starts a
        // 1.5 s timer from the first use.
        if (name == "leave")
            return void(options.leaveAfter = std::chrono::milliseconds(ParseBounded<std::uint32_t>(option, argument)));
        if (name == "log" && !argument.empty()) return void(options.logPath = std::string(argument));
    }
    // Anything not returned above lands here, whether the name is unknown or the argument form is
    // wrong for it.
    throw std::invalid_argument("unknown bridge emulator option '" + std::string(option) + "'");
}

}  // namespace

// The text before the first comma is always the image path, even when it is empty or the string
// has no comma. For example, "card.img,mmc,bad=0x10,," gives imagePath "card.img", mmc set and
// badBlocks {16}, and the empty pieces are skipped.
BridgeOptions ParseBridgeOptions(std::string_view text) {
    BridgeOptions options;
    const std::size_t comma = text.find(',');
    options.imagePath = std::string(text.substr(0, comma));
    std::string_view rest = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    while (!rest.empty()) {
        const std::size_t next = rest.find(',');
        const std::string_view option = rest.substr(0, next);
        if (!option.empty()) ApplyOption(options, option);  // tolerate ",," and a trailing comma
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    return options;
}

}  // namespace murmex::bridge
