// New entry names: numbered names, refused names, and a new folder that
// never takes an existing name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "EntryNames.h"
#include "JobTestSupport.h"

namespace murmex::views {
namespace {

// NumberedName puts " (n)" after the whole name. NumberedFileName puts it before the last
// extension, so "a.tar.gz" becomes "a.tar (2).gz". A leading dot does not start an extension, and
// n of 1 gives the name unchanged.
TEST(EntryNames, NumberedNamesAndRefusedNames) {
    const std::tuple<const char*, int, const char*, const char*> numbered[] = {
        {"New Folder", 1, "New Folder", "New Folder"},
        {"New Folder", 2, "New Folder (2)", "New Folder (2)"},
        {"report.doc", 3, "report.doc (3)", "report (3).doc"},
        {".profile", 2, ".profile (2)", ".profile (2)"},
        {"a.tar.gz", 2, "a.tar.gz (2)", "a.tar (2).gz"},
    };
    for (const auto& [name, n, plain, file] : numbered) {
        EXPECT_EQ(NumberedName(name, n), plain);
        EXPECT_EQ(NumberedFileName(name, n), file);
    }
    // Among these names, only the empty one, "." and "..", and names with a slash or an embedded
    // NUL are refused; "..." and bytes that are not UTF-8 pass.
    const std::pair<std::string, bool> names[] = {
        {"ok", true}, {"", false}, {".", false}, {"..", false}, {"...", true},
        {"a/b", false}, {std::string("a\0b", 3), false}, {"\xff\xfe", true}};
    for (const auto& [name, ok] : names) EXPECT_EQ(IsAcceptableName(name), ok) << name;
}

TEST(EntryNames, NewFolderTwiceThenAroundAFileInTheWay) {
    test::TempDir dir;
    EXPECT_EQ(CreateUniqueFolder(dir.Path(), "New Folder"), "New Folder");
    EXPECT_EQ(CreateUniqueFolder(dir.Folder(), "New Folder"), "New Folder (2)");
    test::WriteFileBytes(dir.File("New Folder (3)"), {1, 2, 3});
    // A file named "New Folder (3)" already holds that number, so the search moves on to (4)
    // rather than failing or replacing the file.
    EXPECT_EQ(CreateUniqueFolder(dir.Path(), "New Folder"), "New Folder (4)");
    // The file in the way is untouched.
    EXPECT_EQ(test::ReadFileBytes(dir.File("New Folder (3)")), (test::Bytes{1, 2, 3}));
    struct stat st {};
    EXPECT_EQ(::stat(dir.File("New Folder (4)").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // When the parent folder is missing, the call gives no name and leaves errno at ENOENT.
    EXPECT_FALSE(CreateUniqueFolder(dir.File("missing"), "New Folder"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(CreateUniqueFolder(dir.Path(), ".."));

    test::WriteFileBytes(dir.File("a.wav"), {});
    test::WriteFileBytes(dir.File("a (2).wav"), {});
    // Both "a.wav" and "a (2).wav" exist, so the first free name is "a (3).wav"; a name not yet
    // taken comes back unchanged.
    EXPECT_EQ(FreeFileName(dir.Path(), "a.wav"), "a (3).wav");
    EXPECT_EQ(FreeFileName(dir.Path(), "b.wav"), "b.wav");
    // A name containing a slash is refused outright rather than numbered.
    EXPECT_FALSE(FreeFileName(dir.Path(), "x/y"));
}

}  // namespace
}  // namespace murmex::views
