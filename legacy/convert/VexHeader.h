// The library's C header for code that also sees the platform's audio
// headers. The C header names format tags as macros that the platform
// declares as constants of the same names; the constants come first, so
// the macros only replace later uses.
#pragma once

#include "GsmDriver.h"
#include "WaveFormat.h"
#include "vexdll.h"
