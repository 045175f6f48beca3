// One pass over a PC folder (readdir and fstatat on the open folder) and
// what changed since the last pass: the file list's listing and its refresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace murmex::views {

struct FileEntry {
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool SameState(const FileEntry& other) const;  // folder flag, size and time
};

// The entries of the folder except "." and "..", folders first, each group in
// the order the folder gives them. Symbolic links count as what they point
// at; a dangling one as a file. An entry that vanishes between the read and
// its stat is left out. Nothing when the folder cannot be opened or read
// (errno tells why).
std::optional<std::vector<FileEntry>> ReadFolder(const std::string& path);

struct SnapshotDiff {
    std::vector<std::size_t> gone;                           // indices into `before`
    std::vector<std::size_t> added;                          // indices into `after`
    std::vector<std::pair<std::size_t, std::size_t>> changed; // before index, after index

    bool Empty() const { return gone.empty() && added.empty() && changed.empty(); }
};

// Entries are matched by name (bytes, case kept).
SnapshotDiff DiffSnapshots(const std::vector<FileEntry>& before, const std::vector<FileEntry>& after);

// The folder opens and its first entry reads: a cheap test before a listing,
// without the stat of every entry that ReadFolder does.
bool IsListableFolder(const std::string& path);

// The folder itself when it can be listed, else the nearest of its parents
// that can ("/" at the last).
std::string NearestListableFolder(const std::string& path);

}  // namespace murmex::views
