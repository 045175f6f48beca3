// Deleting a list of files or folders: to the desktop's trash, from where
// the user can bring them back, or for good.
#pragma once

#include <cstdint>

namespace murmex::legacy {

// pathList: paths each ending in a zero byte, the list ending in an empty
// one. Every path is tried; the result is 0 when all went, else the number
// that could not be deleted. Nothing that was asked to go to the trash is
// ever deleted for good instead.
std::int32_t DeletePaths(const char* pathList, bool forGood);

}  // namespace murmex::legacy
