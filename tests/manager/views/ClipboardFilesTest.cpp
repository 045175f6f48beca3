// File lists on the clipboard: what we put there reads back byte for byte,
// and hostile texts give paths only where a line is a usable file URI.
#include <gtest/gtest.h>

#include "ClipboardFiles.h"

namespace murmex::views {
namespace {

// Each path holds something a URI must escape (a space, a percent sign, a line break, a byte above
// ASCII, a hash and a question mark), so the round trip only passes if encoding escapes all of
// them and parsing undoes each one.
TEST(ClipboardFiles, PathsOfAnyBytesRoundTrip) {
    const std::vector<std::string> paths = {"/home/me/plain.wav", "/tmp/with space/100%.txt",
                                            "/tmp/line\nbreak", "/tmp/caf\xe9", "/tmp/#hash?q=1"};
    // A space becomes %20 and the percent sign itself becomes %25, so a literal "%" in a name is
    // never read back as the start of an escape.
    EXPECT_EQ(FileUri("/tmp/with space/100%.txt"), "file:///tmp/with%20space/100%25.txt");
    const ClipboardFileList list = ParseUriList(EncodeUriList(paths));
    EXPECT_EQ(list.paths, paths);
    EXPECT_EQ(list.rejected, 0u);
    // A plain URI list has no action line, so the parsed action stays empty.
    EXPECT_FALSE(list.action);

    for (ClipboardAction action : {ClipboardAction::Copy, ClipboardAction::Cut}) {
        const std::string text = EncodeCopiedFiles(action, paths);
        // The copied-files text begins with its action word on a line of its own, ahead of the
        // URIs.
        EXPECT_EQ(text.substr(0, text.find('\n')), action == ClipboardAction::Cut ? "cut" : "copy");
        const ClipboardFileList copied = ParseCopiedFiles(text);
        EXPECT_EQ(copied.action, action);
        EXPECT_EQ(copied.paths, paths);
    }
}

// Among these cases, a path comes out only for an empty host, "localhost" in any letter case, or
// no authority at all, and only for a well-formed escape that is not NUL and with no query part.
TEST(ClipboardFiles, OnlyLocalFileUrisOfAbsolutePaths) {
    const std::pair<std::string, std::optional<std::string>> uris[] = {
        {"file:///a/b", "/a/b"},
        {"FILE:///a", "/a"},
        {"file://localhost/a", "/a"},
        {"file://LOCALHOST/a", "/a"},
        {"file:/a", "/a"},
        {"file://otherhost/a", std::nullopt},
        {"file://localhostx/a", std::nullopt},
        {"file://", std::nullopt},
        {"file:relative", std::nullopt},
        {"http://host/a", std::nullopt},
        {"file:///a%2", std::nullopt},
        {"file:///a%", std::nullopt},
        {"file:///a%zz", std::nullopt},
        {"file:///a%00b", std::nullopt},
        {"file:///a?x", std::nullopt},
        {"file:///a%2Fb", "/a/b"},
        {"", std::nullopt},
    };
    for (const auto& [uri, path] : uris) EXPECT_EQ(PathFromFileUri(uri), path) << uri;

    const ClipboardFileList list =
        ParseUriList("# comment\r\nfile:///one\r\n\r\nhttp://x/y\nfile:///two\rfile:///three\nfile:///four");
    EXPECT_EQ(list.paths, (std::vector<std::string>{"/one", "/four"}));
    EXPECT_EQ(list.rejected, 2u);

    // An unknown first word such as "move" gives no action, yet the URIs after it still yield
    // their paths.
    const ClipboardFileList noAction = ParseCopiedFiles("move\nfile:///a");
    EXPECT_FALSE(noAction.action);
    EXPECT_EQ(noAction.paths, (std::vector<std::string>{"/a"}));
    EXPECT_FALSE(ParseCopiedFiles("").action);
    // An action word alone, with no line break after it, still sets the action.
    EXPECT_EQ(ParseCopiedFiles("cut").action, ClipboardAction::Cut);
}

// Five lines beyond kMaxClipboardPaths are not kept but are counted as rejected, so a cut list can
// be told apart from a complete one.
TEST(ClipboardFiles, AHugeListStopsAtTheLimit) {
    std::string text;
    for (std::size_t i = 0; i < kMaxClipboardPaths + 5; ++i) text += "file:///f\n";
    const ClipboardFileList list = ParseUriList(text);
    EXPECT_EQ(list.paths.size(), kMaxClipboardPaths);
    EXPECT_EQ(list.rejected, 5u);
}

}  // namespace
}  // namespace murmex::views
