// File lists on the clipboard, as desktop file managers exchange them:
// "text/uri-list" (one file URI a line) and "x-special/gnome-copied-files"
// ("copy" or "cut", then one URI a line). Parsing takes any bytes: what is
// not a local file URI of an absolute path is counted and left out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace murmex::views {

inline constexpr const char* kUriListFormat = "text/uri-list";
inline constexpr const char* kCopiedFilesFormat = "x-special/gnome-copied-files";

enum class ClipboardAction { Copy, Cut };

// "file://" and the path with every byte outside the unreserved set and '/'
// percent-encoded.
std::string FileUri(std::string_view path);
// The path of a "file:" URI ("file:///p", "file://localhost/p" or "file:/p");
// nothing for another scheme or host, a bad escape, a raw control byte, an
// encoded NUL byte or a path that is not absolute.
std::optional<std::string> PathFromFileUri(std::string_view uri);

std::string EncodeUriList(const std::vector<std::string>& paths);
std::string EncodeCopiedFiles(ClipboardAction action, const std::vector<std::string>& paths);

struct ClipboardFileList {
    std::optional<ClipboardAction> action;  // from the copied-files format only
    std::vector<std::string> paths;
    std::size_t rejected = 0;  // lines that were not a usable file URI
};

// Lines end in CRLF or LF; "#" lines are comments; blank lines are skipped.
// At most kMaxClipboardPaths paths are taken; the rest count as rejected.
inline constexpr std::size_t kMaxClipboardPaths = 100000;
ClipboardFileList ParseUriList(std::string_view text);
// No action when the first line is neither "copy" nor "cut".
ClipboardFileList ParseCopiedFiles(std::string_view text);

}  // namespace murmex::views
