// The one export that is the library's own addition: a program lends its
// message box, clipboard and windows.
#include "Host.h"
#include "vexdll.h"

extern "C" int32_t vex_SetHost(const VexHostOps* ops) { return murmex::legacy::SetHost(ops) ? 0 : 1; }
