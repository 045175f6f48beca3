// The file list on real folders: one pass over a folder, its rows, what a
// refresh sees change, the selection facts and where a lost folder climbs to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "FileListTexts.h"
#include "FileSelection.h"
#include "FolderSnapshot.h"
#include "JobTestSupport.h"

namespace murmex::views {
namespace {

using test::Bytes;

// Returns the first entry with exactly that name, or nullptr when no entry has it.
const FileEntry* Find(const std::vector<FileEntry>& entries, const std::string& name) {
    for (const FileEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

TEST(FolderSnapshot, OnePassListsFoldersFirstWithSizesAndRawNames) {
    test::TempDir dir;
    test::WriteFileBytes(dir.File("b.wav"), Bytes(3000, 1));
    test::WriteFileBytes(dir.File("empty"), {});
    const std::string latin1 = "caf\xe9.txt";  // not UTF-8: the row keeps the bytes
    test::WriteFileBytes(dir.File(latin1), Bytes(5, 2));
    dir.SubFolder("Sub");
    ASSERT_EQ(::symlink("nowhere", dir.File("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("Sub", dir.File("toSub").c_str()), 0);

    // Six entries are expected: the folder Sub and the link toSub first, then four files. The
    // dangling link is among the files; it is listed, but not as a folder.
    const auto entries = ReadFolder(dir.Path());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 6u);
    EXPECT_TRUE((*entries)[0].folder);
    EXPECT_TRUE((*entries)[1].folder);
    for (std::size_t i = 2; i < 6; ++i) EXPECT_FALSE((*entries)[i].folder) << (*entries)[i].name;
    EXPECT_TRUE(Find(*entries, "toSub")->folder);
    EXPECT_EQ(Find(*entries, "b.wav")->size, 3000u);
    ASSERT_NE(Find(*entries, latin1), nullptr);
    EXPECT_NE(Find(*entries, "dangling"), nullptr);

    // errno is cleared first so the ENOENT check sees only what ReadFolder set.
    errno = 0;
    EXPECT_FALSE(ReadFolder(dir.File("missing")));
    EXPECT_EQ(errno, ENOENT);
    // A regular file is not a folder to list, so it gives no snapshot.
    EXPECT_FALSE(ReadFolder(dir.File("b.wav")));
}

TEST(FolderSnapshot, DiffNamesWhatIsGoneNewAndChanged) {
    test::TempDir dir;
    for (const char* name : {"keep", "grow", "drop", "touch"}) test::WriteFileBytes(dir.File(name), Bytes(10, 1));
    const auto before = ReadFolder(dir.Path());
    ASSERT_TRUE(before);
    // Two reads of an unchanged folder give an empty diff.
    EXPECT_TRUE(DiffSnapshots(*before, *ReadFolder(dir.Path())).Empty());

    test::WriteFileBytes(dir.File("grow"), Bytes(20, 1));
    ASSERT_EQ(::unlink(dir.File("drop").c_str()), 0);
    test::WriteFileBytes(dir.File("new"), Bytes(1, 1));
    // "touch" keeps its size and only its write time changes, so it counts as changed only if the
    // diff compares times as well as sizes.
    test::SetLocalWriteTime(dir.File("touch"), 2020, 5, 6, 7, 8, 9);
    const auto after = ReadFolder(dir.Path());
    ASSERT_TRUE(after);
    // gone holds indices into before, added holds indices into after, and changed holds (before,
    // after) index pairs for the same name.
    const SnapshotDiff diff = DiffSnapshots(*before, *after);

    ASSERT_EQ(diff.gone.size(), 1u);
    EXPECT_EQ((*before)[diff.gone[0]].name, "drop");
    ASSERT_EQ(diff.added.size(), 1u);
    EXPECT_EQ((*after)[diff.added[0]].name, "new");
    std::vector<std::string> changed;
    for (const auto& [b, a] : diff.changed) {
        EXPECT_EQ((*before)[b].name, (*after)[a].name);
        changed.push_back((*after)[a].name);
    }
    // The order of changed is not part of the check, so the names are sorted before comparing.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{"grow", "touch"}));
}

TEST(FileRows, TextsOfFilesAndFolders) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // With TZ forced to UTC, 1700000000 seconds reads as 2023-11-14 22:13 on every machine. 2047
    // bytes round up to 2KB, and the upper-case extension gives "WAV File".
    FileEntry file{"Report.WAV", false, 2047, 1700000000, 0};
    const FileRow row = MakeFileRow(file, PlainTypeName(file));
    EXPECT_EQ(row.size, "2KB");
    EXPECT_EQ(row.type, "WAV File");
    EXPECT_EQ(row.date, "2023-11-14 22:13");
    EXPECT_EQ(row.item, kFileItem);
    EXPECT_TRUE(row.IsFile());
    EXPECT_EQ(row.Column(kFileName), "Report.WAV");

    // A folder shows no size whatever its byte count, and a time of 0 prints as the epoch.
    const FileEntry folder{"Music", true, 4096, 0, 0};
    const FileRow folderRow = MakeFileRow(folder, PlainTypeName(folder));
    EXPECT_EQ(folderRow.size, "");
    EXPECT_EQ(folderRow.item, kFolderItem);
    EXPECT_EQ(folderRow.type, "Folder");
    EXPECT_EQ(folderRow.date, "1970-01-01 00:00");
    EXPECT_FALSE(folderRow.IsFile());

    // Sizes round up to whole kilobytes, giving 0KB only for 0 bytes: 1025 bytes give 2KB and 3736
    // give 4KB. 5 << 40 bytes give 5368709120KB, a count larger than 32 bits can hold.
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0KB"},     {1, "1KB"},     {16, "1KB"},    {365, "1KB"},
        {1024, "1KB"},  {1025, "2KB"},  {3736, "4KB"},  {5ull << 40, "5368709120KB"}};
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(FileSizeText(bytes), text) << bytes;
    // The type name is the text after the last dot, in upper case. No dot, only a leading dot, or
    // a trailing dot all give plain "File".
    const std::pair<const char*, const char*> types[] = {
        {"notes", "File"}, {".profile", "File"}, {"a.tar.gz", "GZ File"}, {"x.", "File"}};
    for (const auto& [name, type] : types) EXPECT_EQ(PlainTypeName({name, false, 0, 0, 0}), type) << name;
}

TEST(FileSelectionFacts, ByExtensionWithoutCaseAndOnlyForFiles) {
    std::vector<FileRow> rows;
    for (const auto& [name, folder] : std::vector<std::pair<std::string, bool>>{
             {"a.wav", false}, {"B.MxD", false}, {"c.doc", false}, {"d.wav", true}, {"e.wavx", false}, {"wav", false}})
        rows.push_back(MakeFileRow({name, folder, 1, 0, 0}, ""));
    struct Case {
        std::vector<std::size_t> selected;
        std::uint32_t facts;
    };
    // The extension match ignores case ("B.MxD" counts as MXD) but must be exact, so "e.wavx" and
    // a file named just "wav" add only kSelectedFile. A folder adds no fact, and an index past the
    // rows is ignored.
    const Case cases[] = {
        {{}, 0},
        {{0}, kSelectedFile | kSelectedWav},
        {{1}, kSelectedFile | kSelectedMxd},
        {{0, 1, 2}, kSelectedFile | kSelectedWav | kSelectedMxd},
        {{3}, 0},  // a folder named like a WAV file
        {{4, 5}, kSelectedFile},
        {{99}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectionFacts(rows, c.selected), c.facts) << c.selected.size();

    // Unlike SelectionFacts, OpensWithPlayer accepts ".mxd" only in all lower or all upper case;
    // mixed case such as "a.Mxd" is refused.
    const std::pair<const char*, bool> player[] = {
        {"a.mxd", true}, {"A.MXD", true}, {"a.Mxd", false}, {"a.mXD", false}, {"a.mxd.txt", false}, {"mxd", false}};
    for (const auto& [name, opens] : player) EXPECT_EQ(OpensWithPlayer(name), opens) << name;
}

TEST(FolderSnapshot, AFolderThatCannotBeListedClimbsToAListableParent) {
    test::TempDir dir;
    // Folder a exists but b and c do not, so the climb goes up two levels to a.
    const std::string deep = dir.SubFolder("a") + "b/c";
    EXPECT_EQ(NearestListableFolder(deep), dir.Path() + "/a");
    // A trailing slash is dropped from the answer.
    EXPECT_EQ(NearestListableFolder(dir.Path() + "/a/"), dir.Path() + "/a");
    EXPECT_EQ(NearestListableFolder("/"), "/");
    // Both the empty path and the root end at "/".
    EXPECT_EQ(NearestListableFolder(""), "/");
    // Root can list a folder whose mode is 0, so the locked case is checked only for other users.
    if (::geteuid() != 0) {
        const std::string locked = dir.SubFolder("locked");
        // With every permission removed the folder cannot be listed, so the climb stops at its
        // parent. The mode is set back afterwards.
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        EXPECT_EQ(NearestListableFolder(locked), dir.Path());
        ::chmod(locked.c_str(), 0755);
    }
}

}  // namespace
}  // namespace murmex::views
