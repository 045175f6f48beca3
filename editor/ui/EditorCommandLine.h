// The editor's command line:
//   MurmexEditor [FILE.wav]
//   MurmexEditor --keys KEYS [--save-as OUT.wav] FILE.wav   (unattended)
//   MurmexEditor --version | --help
#pragma once

#include <string>
#include <vector>

namespace murmex::editor::ui {

struct EditorCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::string error;  // for UsageError
    std::string path;   // empty: open nothing
    // Unattended: the keys pressed in the window after FILE opens ("Right,
    // Shift+Right,Ctrl+X"), then Save As to saveAs; no window is shown.
    std::string keys;
    std::string saveAs;
    bool Unattended() const { return !keys.empty() || !saveAs.empty(); }
};

EditorCommandLine ParseEditorCommandLine(const std::vector<std::string>& arguments);
std::string EditorUsageText();

}  // namespace murmex::editor::ui
