// Whether two paths name one file: a conversion whose target is its own
// source would truncate the sound before reading it.
#pragma once

#include <string>

namespace murmex {

// True when both paths exist and, links followed, lead to the same file
// (same device and inode, so hard links and symbolic links count too).
bool SameFile(const std::string& a, const std::string& b);

// The message for a target that is its source.
std::string SameFileMessage(const std::string& path);

}  // namespace murmex
