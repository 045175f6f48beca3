// Fuzzes the clipboard's file lists: any bytes as "text/uri-list" and as
// "x-special/gnome-copied-files". Every path taken must be absolute, free of
// NUL bytes, and come back unchanged through our own encoding.
#include <cstdint>
#include <string>
#include <string_view>

#include "ClipboardFiles.h"
#include "FuzzSupport.h"

namespace murmex {
namespace {

// Validates one parsed list, and any failed rule ends the run through fuzz::Broken: the path count
// is under the limit, each path starts with '/' and holds no NUL, each path survives FileUri then
// PathFromFileUri, and the whole list survives EncodeUriList then ParseUriList.
void Check(const views::ClipboardFileList& list) {
    if (list.paths.size() > views::kMaxClipboardPaths) fuzz::Broken("more paths than the limit");
    for (const std::string& path : list.paths) {
        if (path.empty() || path[0] != '/') fuzz::Broken("a path that is not absolute");
        if (path.find('\0') != std::string::npos) fuzz::Broken("a NUL byte in a path");
        if (views::PathFromFileUri(views::FileUri(path)) != path) fuzz::Broken("a path that does not round-trip");
    }
    // The list comparison includes order and duplicates, so the encoder and parser must keep both.
    if (views::ParseUriList(views::EncodeUriList(list.paths)).paths != list.paths) fuzz::Broken("the encoded list differs");
}

void WriteSeeds(const std::string& folder) {
    // Copies the seed text's bytes as they are, with no terminator.
    auto seed = [&](const char* name, std::string_view text) {
        fuzz::WriteSeed(folder, name, std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    seed("uri-list", "# from a file manager\r\nfile:///home/me/a%20b.wav\r\nfile://localhost/tmp/c.mxd\r\n");
    seed("copied", "cut\nfile:///home/me/caf%E9.txt\nfile:/x\n");
    // Lines with a named host, a bad escape, another scheme and an escaped NUL.
    seed("bad", "copy\nfile://host/a\nfile:///%zz\nhttp://x/y\nfile:///a%00\n");
}

}  // namespace
}  // namespace murmex

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(murmex::WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The same bytes go through both parsers, and each result gets the same checks.
    murmex::Check(murmex::views::ParseUriList(text));
    murmex::Check(murmex::views::ParseCopiedFiles(text));
    return 0;
}
