/*
 * Turns the program's arguments into a PlayerCommandLine. Options are read left to right until
 * "--" or the first word not starting with two dashes, and every remaining word joins the path
 * with single blanks. Help and Version end the scan at once, so later words are ignored. A missing
 * or bad volume value, or an unknown double-dash option, yields a UsageError carrying its message.
 */
#include "PlayerCommandLine.h"

#include <charconv>

#include "PlayerTimes.h"

namespace murmex::player {

namespace {

std::optional<int> VolumeValue(const std::string& text) {
    int value = -1;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Only a whole decimal number in 0..kVolumeRange passes: "12x" fails on ptr, "-1" parses but
    // fails the range, and empty text is refused outright.
    if (text.empty() || ec != std::errc{} || ptr != end || value < 0 || value > kVolumeRange) return std::nullopt;
    return value;
}

PlayerCommandLine Usage(std::string error) {
    PlayerCommandLine line;
    line.action = PlayerCommandLine::Action::UsageError;
    line.error = std::move(error);
    return line;
}

}  // namespace

std::string PlayerUsageText() {
    return "usage: MXDPlayer [--play] [--repeat] [--volume N] [--exit-at-end] [--automation] [--] [PATH...]\n"
           "  --play         start playing the file at once\n"
           "  --repeat       play the file again at its end (Option > Repeat)\n"
           "  --volume N     the volume slider, 0-32767 (default 17151)\n"
           "  --exit-at-end  end after playback without any box; exit 1 when the file could not be played\n"
           "  --automation   own the automation name on the session bus\n"
           "  PATH           the MXD file; its words joined by single blanks\n";
}

PlayerCommandLine ParsePlayerCommandLine(const std::vector<std::string>& arguments) {
    PlayerCommandLine line;
    std::size_t i = 0;
    for (; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--") {
            // Skipping the separator lets a path word such as "--play" be taken literally.
            ++i;
            break;
        }
        if (a == "--help" || a == "-h") {
            line.action = PlayerCommandLine::Action::Help;
            return line;
        }
        if (a == "--version") {
            line.action = PlayerCommandLine::Action::Version;
            return line;
        }
        if (a == "--play") line.play = true;
        else if (a == "--repeat") line.repeat = true;
        else if (a == "--exit-at-end") line.exitAtEnd = true;
        else if (a == "--automation") line.automation = true;
        else if (a == "--volume") {
            if (i + 1 >= arguments.size()) return Usage("--volume needs a value");
            line.volume = VolumeValue(arguments[++i]);
            if (!line.volume) return Usage("--volume takes 0 to 32767, not \"" + arguments[i] + "\"");
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') return Usage("unknown option " + a);
        else break;
    }
    for (; i < arguments.size(); ++i) {
        if (!line.path.empty()) line.path += ' ';
        line.path += arguments[i];
    }
    return line;
}

}  // namespace murmex::player
