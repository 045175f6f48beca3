#include "FileDeletion.h"

#include <gio/gio.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace murmex::legacy {

namespace {

bool MoveToTrash(const char* path) {
    GFile* file = g_file_new_for_path(path);
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    if (error) g_error_free(error);
    g_object_unref(file);
    return trashed;
}

// A folder goes with everything in it; a symbolic link goes itself, never
// what it points to.
bool DeleteForGood(const char* path) {
    std::error_code ec;
    const auto removed = std::filesystem::remove_all(path, ec);
    return !ec && removed > 0;
}

}  // namespace

std::int32_t DeletePaths(const char* pathList, bool forGood) {
    if (!pathList) return 0;
    std::int32_t failed = 0;
    for (const char* path = pathList; *path != '\0'; path += std::strlen(path) + 1) {
        const bool gone = forGood ? DeleteForGood(path) : MoveToTrash(path);
        if (!gone) ++failed;
    }
    return failed;
}

}  // namespace murmex::legacy
