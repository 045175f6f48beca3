// A window's procedure and shape as the window helpers change them: through
// the program's window services (vex_SetHost), or, where it lent none, a
// procedure table of our own per window and a shape that goes nowhere.
#pragma once

#include <cstdint>
#include <span>

#include "vexdll.h"

namespace murmex::legacy {

// Installs the procedure and answers the one it replaces (NULL at first).
VexWndProc ReplaceWindowProcedure(VexWindow window, VexWndProc procedure);
void SetWindowRegion(VexWindow window, std::span<const VexRect> rects);

}  // namespace murmex::legacy
