// The player's command line:
//   MXDPlayer [--play] [--repeat] [--volume N] [--exit-at-end] [--automation] [--] [PATH...]
// The words after the options, joined by single blanks, are the path; quotes
// stay part of it, as the manager passes the path unquoted.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace murmex::player {

struct PlayerCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::string error;  // for UsageError
    bool play = false;
    bool repeat = false;
    bool exitAtEnd = false;
    bool automation = false;
    std::optional<int> volume;  // the volume slider, 0-32767
    std::string path;           // empty: open nothing
};

PlayerCommandLine ParsePlayerCommandLine(const std::vector<std::string>& arguments);
std::string PlayerUsageText();

}  // namespace murmex::player
