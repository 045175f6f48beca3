/*
 * Compares two paths by the device and inode numbers that stat reports, and formats the message
 * for a target that is its own source.
 */
#include "SameFile.h"

#include <sys/stat.h>

#include "Texts.h"

namespace murmex {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::string SameFileMessage(const std::string& path) {
    return FormatText(TextId{60017}, path.c_str());
}

}  // namespace murmex
