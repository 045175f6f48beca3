#include "StagedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace murmex {

namespace {

// Names left by a process that died mid-download are stepped over, a few.
constexpr int kNameAttempts = 100;

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Hidden, and short whatever the target's name, so it always fits the folder.
std::string TemporaryName(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    return folder + ".murmex-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
}

// The file a target path stands for: a symbolic link names another one.
std::string Destination(const std::string& target) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return target;
    std::error_code ec;
    const auto resolved = std::filesystem::weakly_canonical(target, ec);
    return ec ? std::string() : resolved.string();
}

}  // namespace

bool StagedFile::Open(const std::string& target) {
    Discard();
    const std::string destination = Destination(target);
    if (destination.empty()) return false;
    struct stat existing {};
    const bool exists = ::stat(destination.c_str(), &existing) == 0;
    // A file nobody may write is one its owner made read-only: it is kept
    // whoever asks, as the owner could not write it either.
    const bool readOnly = (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || readOnly || ::access(destination.c_str(), W_OK) != 0)) return false;

    const std::string folder = FolderOf(destination);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = TemporaryName(folder);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (exists) {
            // The replacement looks like the file it replaces. Owner first:
            // changing it clears the set-id bits. Only a privileged process
            // can give a file away; others keep their own, as a rewrite would.
            [[maybe_unused]] const int owned = ::fchown(fd, existing.st_uid, existing.st_gid);
            ::fchmod(fd, existing.st_mode & 07777);
        }
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            ::unlink(candidate.c_str());
            return false;
        }
        target_ = destination;
        temporary_ = candidate;
        return true;
    }
    return false;
}

bool StagedFile::Commit() {
    if (!file_) return false;
    // On the disk before the rename, so a crash leaves the old file or the new one.
    const bool flushed = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void StagedFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace murmex
