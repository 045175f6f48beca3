// The services a program lends the library (vex_SetHost): its message box,
// clipboard and windows. Each family asks here for the one it needs; a
// service the program did not lend is NULL and the family uses its own
// headless stand-in. A box without a host is one line on stderr.
#pragma once

#include <string_view>

#include "vexdll.h"

namespace murmex::legacy {

// Installs a copy of the record (NULL: headless). False for a record too
// small to hold the message box.
bool SetHost(const VexHostOps* ops);
// A copy of what is installed; members not lent are NULL.
VexHostOps CurrentHost();
// "caption: text" on stderr without a host.
void ShowMessage(VexWindow owner, std::string_view caption, std::string_view text);

}  // namespace murmex::legacy
