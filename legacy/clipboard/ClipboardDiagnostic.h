// The clipboard check: boxes listing the clipboard's formats and showing the
// wave block as text.
#pragma once

#include <cstdint>

#include "vexdll.h"

namespace murmex::legacy {

// 1 when wave data was shown, else 0.
std::int32_t ShowClipboardDiagnostic(VexWindow window);

}  // namespace murmex::legacy
