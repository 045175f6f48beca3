// Writing out a module the program carries, over a copy that may be loaded.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace murmex::platform {

// Writes the whole file next to its final name and then puts it in place:
// truncating a shared object that this process still maps would pull the
// pages from under it. False, and nothing left behind, when any step fails.
bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace murmex::platform
