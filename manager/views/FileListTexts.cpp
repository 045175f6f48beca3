/*
 * Turns a FileEntry into the texts of its row: size in begun kilobytes, local modification time,
 * and a type name the caller supplies, which PlainTypeName can derive from the extension.
 * MakeFileRow sets the name once and leaves the other columns to UpdateFileRow, which a refresh
 * calls again when an entry changes.
 */
#include "FileListTexts.h"

#include <ctime>
#include <cstdio>

#include "FileSelection.h"

namespace murmex::views {

const std::string& FileRow::Column(int column) const {
    switch (column) {
        case kFileSize: return size;
        case kFileType: return type;
        case kFileDate: return date;
        // Any other column index gives the name.
        default: return name;
    }
}

std::string FileSizeText(std::uint64_t bytes) {
    // As the recorder list counts: every begun kilobyte.
    return std::to_string(bytes / 1024 + (bytes % 1024 != 0)) + "KB";
}

std::string FileDateText(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that cannot be converted gives an empty date.
    if (!::localtime_r(&t, &local)) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d %.2d:%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    return text;
}

std::string PlainTypeName(const FileEntry& entry) {
    if (entry.folder) return "Folder";
    std::string ext = LowerExtension(entry.name);
    // No extension, or a name that is only a leading dot and its extension such as ".profile"
    // (extension length 7, name length 8), gives "File".
    if (ext.empty() || ext.size() == entry.name.size() - 1) return "File";
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext + " File";
}

FileRow MakeFileRow(const FileEntry& entry, std::string typeName) {
    FileRow row;
    row.name = entry.name;
    UpdateFileRow(row, entry, std::move(typeName));
    return row;
}

void UpdateFileRow(FileRow& row, const FileEntry& entry, std::string typeName) {
    row.item = entry.folder ? kFolderItem : kFileItem;
    row.size = entry.folder ? std::string() : FileSizeText(entry.size);
    row.type = std::move(typeName);
    row.date = FileDateText(entry.modifiedSeconds);
}

}  // namespace murmex::views
