// The editor without a user: open a file as the command line does, press
// the keys given, save as the path given, and say what was done.
#pragma once

#include "EditorCommandLine.h"

namespace murmex::editor::ui {

class EditorWindow;

// Runs the command line's unattended work in `window` (not shown). The exit
// status: 0 done, 1 the file did not open, a key was not known or the sound
// was not saved.
int RunUnattended(EditorWindow& window, const EditorCommandLine& line);

}  // namespace murmex::editor::ui
