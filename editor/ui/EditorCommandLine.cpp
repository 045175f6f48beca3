/*
 * Reads the arguments left to right into an EditorCommandLine. Help, version and usage errors
 * return at once and drop whatever else was parsed. "--keys" and "--save-as" each take the next
 * argument. A lone non-option argument is the path, and only one path is allowed.
 */
#include "EditorCommandLine.h"

namespace murmex::editor::ui {

std::string EditorUsageText() {
    return "usage: MurmexEditor [FILE.wav]\n"
           "       MurmexEditor --keys KEYS [--save-as OUT.wav] FILE.wav\n"
           "       MurmexEditor --version | --help\n"
           "  FILE.wav          the sound to open at start (as File > Open opens it)\n"
           "  --keys KEYS       unattended: press these keys in the window, comma-separated\n"
           "                    (e.g. Right,Shift+Right,Ctrl+X), then end without showing it\n"
           "  --save-as OUT     unattended: then save the sound as OUT.wav (as Save As does);\n"
           "                    exit status 1 when FILE did not open or OUT was not saved\n";
}

EditorCommandLine ParseEditorCommandLine(const std::vector<std::string>& arguments) {
    EditorCommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // After "--" every argument, even one starting with '-', counts as the path.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            // Help or version wins as soon as it is seen, even after a bad option.
            return {EditorCommandLine::Action::Help, {}, {}};
        } else if (!optionsEnded && a == "--version") {
            return {EditorCommandLine::Action::Version, {}, {}};
        } else if (!optionsEnded && (a == "--keys" || a == "--save-as")) {
            // The value is the next argument, and the loop then skips past it. If the flag comes
            // last, or its value is empty, the result is an error such as "--keys needs a value".
            // A repeated flag keeps its last value.
            if (++i == arguments.size() || arguments[i].empty())
                return {EditorCommandLine::Action::UsageError, a + " needs a value", {}};
            (a == "--keys" ? line.keys : line.saveAs) = arguments[i];
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            // A lone "-" has size 1, so it is not taken as an option and becomes the path.
            return {EditorCommandLine::Action::UsageError, "unknown option " + a, {}};
        } else if (!line.path.empty()) {
            // A second path is an error.
            return {EditorCommandLine::Action::UsageError, "one file at most", {}};
        } else {
            line.path = a;
        }
    }
    // Unattended work needs a file to open.
    if (line.Unattended() && line.path.empty())
        return {EditorCommandLine::Action::UsageError, "--keys and --save-as need FILE.wav", {}};
    return line;
}

}  // namespace murmex::editor::ui
