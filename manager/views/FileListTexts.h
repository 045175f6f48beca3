// The file list's rows: NAME, SIZE, TYPE and DATE of a PC folder's entries.
#pragma once

#include <cstdint>
#include <string>

#include "FolderSnapshot.h"

namespace murmex::views {

// Item data of the file list.
enum FileItem : std::uint32_t { kFolderItem = 1, kFileItem = 2 };

enum FileColumn : int { kFileName = 0, kFileSize, kFileType, kFileDate };

struct FileRow {
    std::string name;  // the entry's own bytes, whatever their encoding
    std::string size;  // empty for a folder
    std::string type;
    std::string date;
    std::uint32_t item = kFileItem;

    bool IsFile() const { return !size.empty(); }
    const std::string& Column(int column) const;
};

// Kilobytes, rounded up as on the card side: "1KB" for 1 to 1024 bytes,
// "0KB" for an empty file.
std::string FileSizeText(std::uint64_t bytes);
// Local time as "YYYY-MM-DD hh:mm".
std::string FileDateText(std::int64_t seconds);
// A type name without a MIME database: "Folder", the upper-cased extension
// followed by " File", or "File".
std::string PlainTypeName(const FileEntry& entry);

FileRow MakeFileRow(const FileEntry& entry, std::string typeName);
// Rewrites SIZE, TYPE and DATE after the entry changed; the name stays.
void UpdateFileRow(FileRow& row, const FileEntry& entry, std::string typeName);

}  // namespace murmex::views
