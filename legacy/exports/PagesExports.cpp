// The page cache and message exports.
#include "vexdll.h"
