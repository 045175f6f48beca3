#include "EditorCommandLine.h"

namespace murmex::editor::ui {

std::string EditorUsageText() {
    return "usage: MurmexEditor [FILE.wav]\n"
           "       MurmexEditor --version | --help\n"
           "  FILE.wav   the sound to open at start (as File > Open opens it)\n";
}

EditorCommandLine ParseEditorCommandLine(const std::vector<std::string>& arguments) {
    EditorCommandLine line;
    bool optionsEnded = false;
    for (const std::string& a : arguments) {
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            return {EditorCommandLine::Action::Help, {}, {}};
        } else if (!optionsEnded && a == "--version") {
            return {EditorCommandLine::Action::Version, {}, {}};
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            return {EditorCommandLine::Action::UsageError, "unknown option " + a, {}};
        } else if (!line.path.empty()) {
            return {EditorCommandLine::Action::UsageError, "one file at most", {}};
        } else {
            line.path = a;
        }
    }
    return line;
}

}  // namespace murmex::editor::ui
