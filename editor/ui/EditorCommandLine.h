// The editor's command line:
//   MurmexEditor [FILE.wav]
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
};

EditorCommandLine ParseEditorCommandLine(const std::vector<std::string>& arguments);
std::string EditorUsageText();

}  // namespace murmex::editor::ui
