// The recorder link exports.
#include "vexdll.h"
