/*
 * Turns the program's arguments into a CommandLine: the action to take, an optional card image and
 * an optional PATH. It also gives the usage text shown for help. Parsing is one pass from left to
 * right. Help and version win as soon as they are met, and the first problem ends the parse as a
 * usage error with its message.
 */
#include "CommandLine.h"

namespace murmex::ui {

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    // fail records a usage error and returns the whole result, so each check below can end the
    // parse in one statement.
    const auto fail = [&line](const QString& error) {
        line.action = CommandLine::Action::UsageError;
        line.error = error;
        return line;
    };
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!optionsEnd && (a == "--help" || a == "-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (!optionsEnd && a == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        // After "--" every later argument, even one that starts with '-', is taken as PATH, and
        // help and version are no longer recognised.
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (a == "--image" || a.startsWith("--image="))) {
            if (line.image) return fail("--image given twice");
            if (a == "--image") {
                if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) return fail("--image needs a FILE");
                line.image = arguments[++i];
            } else {
                // Eight is the length of "--image=", so "--image=a.tmf" gives "a.tmf", and
                // "--image=" alone gives an empty name and fails.
                line.image = a.mid(8);
                if (line.image->isEmpty()) return fail("--image needs a FILE");
            }
        } else if (!optionsEnd && a.startsWith('-') && a.size() > 1) {
            return fail("unknown option " + a);
        } else {
            if (line.path) return fail("more than one PATH");
            line.path = a;
        }
    }
    return line;
}

QString UsageText() {
    return "Usage: MurmexPLUS [--image FILE] [PATH]\n"
           "       MurmexPLUS --help | --version\n"
           "\n"
           "Shows the PC's folders beside the recorder's messages and moves messages\n"
           "between them.\n"
           "\n"
           "  PATH          folder to show (default: the current directory), or a file\n"
           "                to select in its folder\n"
           "  --image FILE  connect to the card image FILE (.tmf) at start\n"
           "  --help        show this text\n"
           "  --version     show the version\n"
           "\n"
           "Environment: MURMEX_PROGRAM_DIR, MURMEX_BRIDGE_EMULATOR, LANG.\n"
           "A second start hands its arguments to the running window.\n";
}

}  // namespace murmex::ui
