// Up to 20 subclassed windows, each with the procedure it had before. The
// procedure installed answers a hit on the caption as a hit on the client
// area, so a captionless skinned window can be dragged by any spot of it.
#pragma once

#include <cstdint>

#include "vexdll.h"

namespace murmex::legacy {

// Installs `procedure` on a window not yet in a table that has room; the
// number of subclassed windows afterwards in any case. A window already in
// the table keeps its one entry.
std::int32_t SubclassWindow(VexWindow window, VexWndProc procedure);
// Gives a window in the table its earlier procedure back and drops its entry,
// the later entries moving down; the number of subclassed windows afterwards.
std::int32_t UnsubclassWindow(VexWindow window);
// The earlier procedure's answer, with only the low 16 bits of wParam passed
// on; 0 for a window not in the table (or one that had no procedure).
std::intptr_t CallSubclassedWindow(VexWindow window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam);

}  // namespace murmex::legacy
