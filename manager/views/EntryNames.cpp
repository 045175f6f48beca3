/*
 * Finds free names for new PC entries by trying the plain name and then its numbered forms through
 * FirstFree. A folder is made by mkdir itself, so testing the name and creating it are one step; a
 * free file name is only tested with lstat, and the caller creates the file afterwards. Both
 * searches stop at the first error other than a taken name and leave errno for the caller.
 */
#include "EntryNames.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace murmex::views {

namespace {

// Enough for any folder a person fills by hand; the search stops there.
constexpr int kLastNumber = 100000;

std::string Joined(const std::string& folder, const std::string& name) {
    // Adds a separator only when needed: "/tmp" or "/tmp/" with "a" both give "/tmp/a"; an empty
    // folder gives the bare name.
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

enum class Attempt { Done, Taken, Failed };

// Tries the name and its numbered forms in turn until `attempt` takes one;
// nothing (errno set) when the name is refused or an attempt fails.
template <class Try>
std::optional<std::string> FirstFree(std::string_view name, std::string (*numbered)(std::string_view, int),
                                     Try attempt) {
    if (!IsAcceptableName(name)) {
        errno = EINVAL;
        return std::nullopt;
    }
    // n = 1 tries the plain name, since the numbered forms only add a number from 2 on.
    for (int n = 1; n <= kLastNumber; ++n) {
        std::string candidate = numbered(name, n);
        switch (attempt(candidate)) {
            case Attempt::Done: return candidate;
            case Attempt::Failed: return std::nullopt;
            // Taken moves on to the next number; a Failed attempt leaves errno as the system call
            // set it.
            case Attempt::Taken: break;
        }
    }
    // All kLastNumber forms were taken.
    errno = EEXIST;
    return std::nullopt;
}

}  // namespace

std::string NumberedName(std::string_view name, int n) {
    std::string out(name);
    if (n >= 2) out += " (" + std::to_string(n) + ")";
    return out;
}

std::string NumberedFileName(std::string_view name, int n) {
    const auto dot = name.rfind('.');
    // A leading dot is no extension: ".bashrc" with 2 gives ".bashrc (2)"; the last dot is used,
    // so "a.tar.gz" with 2 gives "a.tar (2).gz".
    if (dot == std::string_view::npos || dot == 0) return NumberedName(name, n);
    return NumberedName(name.substr(0, dot), n) + std::string(name.substr(dot));
}

bool IsAcceptableName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::string> CreateUniqueFolder(const std::string& parent, std::string_view name) {
    return FirstFree(name, NumberedName, [&](const std::string& candidate) {
        // The process umask narrows the 0777 mode.
        if (::mkdir(Joined(parent, candidate).c_str(), 0777) == 0) return Attempt::Done;
        return errno == EEXIST ? Attempt::Taken : Attempt::Failed;
    });
}

std::optional<std::string> FreeFileName(const std::string& folder, std::string_view name) {
    return FirstFree(name, NumberedFileName, [&](const std::string& candidate) {
        struct stat st {};
        // lstat rather than stat, so a dangling symbolic link still counts as taken.
        if (::lstat(Joined(folder, candidate).c_str(), &st) == 0) return Attempt::Taken;
        // Only ENOENT means free; any other error, such as EACCES, stops the search.
        return errno == ENOENT ? Attempt::Done : Attempt::Failed;
    });
}

}  // namespace murmex::views
