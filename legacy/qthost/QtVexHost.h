// What a Qt program lends vexdll.dll: boxes as QMessageBox, the clipboard as
// the system clipboard (QClipboard), window regions as widget masks. A
// window (VexWindow) is a QWidget*. Calls from other threads are carried
// out on the GUI thread; without a QApplication the library's headless
// stand-ins serve.
#pragma once

#include <cstdint>

#include "vexdll.h"

namespace murmex::legacy {

// The record for vex_SetHost. Window procedures are left to the library's
// own table: a desktop window has no procedure to replace, the window
// manager owns its caption.
VexHostOps QtVexHost();

// A program loads the library by name and finds its vex_SetHost there.
using VexSetHostFunction = std::int32_t (*)(const VexHostOps*);
// False when the library refused the record.
bool InstallQtVexHost(VexSetHostFunction setHost);

}  // namespace murmex::legacy
