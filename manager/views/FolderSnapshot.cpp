/*
 * Lists a PC folder and compares two listings. ReadFolder opens the folder once, stats every entry
 * relative to that descriptor, then moves folders ahead of files while keeping the read order
 * within each group. DiffSnapshots matches entries by name, first along the common start of both
 * lists and then through a hash map over the rest, and reports gone, added and changed indices.
 * IsListableFolder and NearestListableFolder find a folder that opens and reads, walking up toward
 * "/".
 */
#include "FolderSnapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace murmex::views {

namespace {

struct DirCloser {
    // Lets unique_ptr close the directory stream, and with it the descriptor, on every return.
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Matches "." and ".." exactly; ".x" and "..x" are kept.
bool Dots(const char* name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

std::optional<FileEntry> Describe(int dirFd, const char* name) {
    struct stat st {};
    // Following the link first makes it count as what it points at; if that fails, the link itself
    // is stat'ed, so a dangling one still appears as a non-folder.
    if (::fstatat(dirFd, name, &st, 0) != 0 && ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    FileEntry e;
    e.name = name;
    e.folder = S_ISDIR(st.st_mode);
    // A folder's size stays 0, so only files differ by size in SameState.
    e.size = e.folder ? 0 : static_cast<std::uint64_t>(st.st_size);
    e.modifiedSeconds = st.st_mtim.tv_sec;
    e.modifiedNanoseconds = st.st_mtim.tv_nsec;
    return e;
}

}  // namespace

bool FileEntry::SameState(const FileEntry& o) const {
    return folder == o.folder && size == o.size && modifiedSeconds == o.modifiedSeconds &&
           modifiedNanoseconds == o.modifiedNanoseconds;
}

std::optional<std::vector<FileEntry>> ReadFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // fdopendir takes over fd on success; Describe stats through the same fd while the stream is
    // open.
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return std::nullopt;
    }
    std::vector<FileEntry> entries;
    // readdir returns null both at the end and on error; errno is reset before each call so only a
    // real error leaves it nonzero.
    errno = 0;
    while (const dirent* d = ::readdir(dir.get())) {
        if (!Dots(d->d_name))
            if (auto e = Describe(fd, d->d_name)) entries.push_back(std::move(*e));
        errno = 0;
    }
    if (errno != 0) return std::nullopt;
    // stable_partition keeps the read order inside the folder group and the file group.
    std::stable_partition(entries.begin(), entries.end(), [](const FileEntry& e) { return e.folder; });
    return entries;
}

SnapshotDiff DiffSnapshots(const std::vector<FileEntry>& before, const std::vector<FileEntry>& after) {
    SnapshotDiff diff;
    // A folder reads back in the same order while nothing is added or
    // removed, so the common start needs no lookup.
    std::size_t same = 0;
    // With before a, b, c and after a, b, d, the common start is a, b; then c is gone (index 2)
    // and d is added (index 2).
    for (; same < before.size() && same < after.size() && before[same].name == after[same].name; ++same)
        if (!before[same].SameState(after[same])) diff.changed.emplace_back(same, same);
    // The same names in the same order need no map.
    if (same == before.size() && same == after.size()) return diff;

    // Keys are views into after's names, which outlive this function's use of them.
    std::unordered_map<std::string_view, std::size_t> now;
    now.reserve(after.size() - same);
    for (std::size_t i = same; i < after.size(); ++i) now.emplace(after[i].name, i);
    // Marks the after entries that have a before entry; those left unmarked from same on are
    // added.
    std::vector<bool> matched(after.size());
    for (std::size_t i = same; i < before.size(); ++i) {
        const auto it = now.find(before[i].name);
        if (it == now.end()) {
            diff.gone.push_back(i);
            continue;
        }
        matched[it->second] = true;
        if (!before[i].SameState(after[it->second])) diff.changed.emplace_back(i, it->second);
    }
    for (std::size_t i = same; i < after.size(); ++i)
        if (!matched[i]) diff.added.push_back(i);
    return diff;
}

bool IsListableFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    errno = 0;
    // An empty folder passes as well: readdir ends with null and errno still 0; only a read error
    // fails.
    const bool readable = ::readdir(dir) != nullptr || errno == 0;
    ::closedir(dir);
    return readable;
}

std::string NearestListableFolder(const std::string& path) {
    std::string folder = path;
    // Each step drops one component, so this ends at "/".
    while (true) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (folder.empty() || folder == "/") return "/";
        if (IsListableFolder(folder)) return folder;
        const auto slash = folder.rfind('/');
        if (slash == std::string::npos) return "/";
        // Drops the last component: "/a/b" becomes "/a", "/a" becomes "/"; a relative "x" that
        // cannot be listed ends at "/".
        folder.resize(slash == 0 ? 1 : slash);
    }
}

}  // namespace murmex::views
