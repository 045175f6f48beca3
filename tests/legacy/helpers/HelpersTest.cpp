/*
 * Tests the library's memory, string, path, file and delete helpers one by one, each in its own
 * temporary folder where files are involved. The memory and string cases fix exact output bytes,
 * including what lies past a given size and whether a terminator is written. The file cases check
 * that a write replaces the old file and that missing files, folders and short reads give 8. The
 * delete cases point XDG_DATA_HOME into the temporary folder, so items moved to the trash can be
 * found there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexdll.h"

namespace {

namespace fs = std::filesystem;

// Owns a fresh folder for one test, emptied when it is made and removed when it is destroyed.
// operator* yields its path.
class TempDir {
public:
    TempDir() {
        // The process id and the running test's name keep concurrent processes and separate tests
        // out of each other's folders.
        path_ = fs::temp_directory_path() / ("vexhelpers-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left under the same name by an earlier run before the folder is made
        // again.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& operator*() const { return path_; }

private:
    fs::path path_;
};

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MemoryHelpersTest, CopyAllowsOverlapAndSetFills) {
    char text[] = "abcdefgh";
    // Overlapping copy forward: bytes 0 to 4 ("abcde") land at 2 to 6, giving "ababcdeh" as a move
    // would, not a smeared "ababab…".
    EXPECT_EQ(MemCopy(text + 2, text, 5), 0);
    EXPECT_STREQ(text, "ababcdeh");
    // Overlapping copy backward: bytes 3 to 7 ("bcdeh") land at 0 to 4.
    EXPECT_EQ(MemCopy(text, text + 3, 5), 0);
    EXPECT_STREQ(text, "bcdehdeh");
    // 0x17A keeps its low byte 0x7A, which is 'z'.
    EXPECT_EQ(MemSet(text + 1, 0x17A, 3), 0);  // only the low byte counts
    EXPECT_STREQ(text, "bzzzhdeh");
    int variable = 0;
    const auto address = reinterpret_cast<uintptr_t>(&variable);
    EXPECT_EQ(AddressReturn(address), address);
}

TEST(StringHelpersTest, ChangeStringGrowsAndCutsAtTheDestinationSize) {
    struct Case {
        const char* source;
        char character;
        const char* replacement;
        int32_t replacementLength, size;
        // Each destination starts as 16 '.' bytes, so any byte the call leaves shows as '.'.
        const char* expected;  // the destination's first `size` bytes, '.' untouched
        int32_t result;
    };
    const Case cases[] = {
        {"a\\b\\c", '\\', "\\\\", 2, 12, "a\\\\b\\\\c", 8},
        {"a,b", ',', "", 0, 8, "ab", 3},                 // removed
        {"abc", 'x', "yy", 2, 8, "abc", 4},                // nothing to replace
        {"a,b,c", ',', "--", 2, 6, "a--b--", 7},           // the second just fits
        {"a,b,c", ',', "--", 2, 5, "a--b.", 6},            // the second does not fit: skipped, byte left
        {"abcdef", 'x', "", 0, 4, "abcd", 5},              // cut at the size, no terminator
        {"ab,", ',', "123", 3, 4, "ab.", 4},               // a replacement that does not fit at the end
        {"", ',', "x", 1, 1, "", 1},
        {"abc", 'a', "x", 1, 0, "", 1},                    // no room at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<char> destination(16, '.');
        EXPECT_EQ(ChangeString(destination.data(), c.source, c.character, c.replacement, c.replacementLength, c.size),
                  c.result);
        // A terminator is expected only when the text is shorter than the size. For example "abcd"
        // at size 4 has none.
        const std::string expected = std::string(c.expected) + (static_cast<int32_t>(std::strlen(c.expected)) < c.size
                                                                    ? std::string(1, '\0')
                                                                    : std::string());
        EXPECT_EQ(std::string(destination.data(), expected.size()), expected);
        // Every byte from index size to 15 must still be '.', including all 16 when size is 0.
        EXPECT_EQ(std::string(destination.data() + c.size, 16 - c.size), std::string(16 - c.size, '.'))
            << "written past the size";
    }
    char destination[4] = "...";
    // A negative replacement length returns 0 and writes nothing.
    EXPECT_EQ(ChangeString(destination, "a", 'a', "x", -1, 4), 0) << "a negative length is refused";
    EXPECT_STREQ(destination, "...");
}

TEST(StringHelpersTest, ChangeDStringAndChkPath) {
    struct Replace {
        const char* source;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    const Replace replaces[] = {
        {"C:\\data\\file", "\\", "/", "C:/data/file"},
        {"aaaa", "aa", "b", "bb"},
        {"abcabc", "bc", "XYZ", "aXYZaXYZ"},
        {"abab", "abc", "Z", "abab"},        // a match must be whole
        {"ab", "", "Z", "ab"},               // an empty search copies unchanged
        {"", "a", "b", ""},
    };
    for (const Replace& r : replaces) {
        SCOPED_TRACE(r.source);
        char destination[32];
        // Prefilling with '.' makes EXPECT_STREQ prove that Change_DString writes its own
        // terminator.
        std::memset(destination, '.', sizeof destination);
        EXPECT_EQ(Change_DString(destination, r.source, r.search, r.replacement), 0);
        EXPECT_STREQ(destination, r.expected);
    }

    struct Path {
        const char* path;
        int32_t expected;
    };
    // 1 only for a path ending in '\\' or '/'. A path without one, an empty path and null all give
    // 0.
    const Path paths[] = {{"C:\\data\\", 1}, {"/home/user/", 1}, {"C:\\data", 0}, {"\\x", 0}, {"", 0}, {nullptr, 0}};
    for (const Path& p : paths) EXPECT_EQ(Chk_Path(p.path), p.expected) << (p.path ? p.path : "NULL");
}

TEST(FileHelpersTest, WriteReadInfoAndFailures) {
    TempDir dir;
    const std::string path = (*dir / "data.bin").string();
    const char bytes[] = "0123456789";
    EXPECT_EQ(f_write(path.c_str(), bytes, 10), 0);
    EXPECT_EQ(Read(path), "0123456789");
    EXPECT_EQ(f_write(path.c_str(), "xy", 2), 0);
    EXPECT_EQ(Read(path), "xy") << "a new file replaces the old one";
    // Exactly one entry in the folder: replacing the file left nothing else beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(*dir), fs::directory_iterator{}), 1) << "nothing left beside it";

    uint32_t length = 0;
    EXPECT_EQ(f_info(path.c_str(), &length), 0);
    EXPECT_EQ(length, 2u);
    char buffer[4] = "...";
    // Reading 2 bytes leaves buffer[2] as '.', so f_read adds no terminator.
    EXPECT_EQ(f_read(path.c_str(), buffer, 2), 0);
    EXPECT_STREQ(buffer, "xy.");

    const std::string missing = (*dir / "missing").string();
    const std::string inMissingFolder = (*dir / "no" / "file").string();
    // Asking for 3 bytes from a 2-byte file gives 8 rather than a partial read.
    EXPECT_EQ(f_read(path.c_str(), buffer, 3), 8) << "fewer bytes than asked for";
    EXPECT_EQ(f_read(missing.c_str(), buffer, 1), 8);
    EXPECT_EQ(f_info(missing.c_str(), &length), 8);
    // A folder is rejected by both f_info and f_write, as are a missing file and a missing folder.
    EXPECT_EQ(f_info((*dir).c_str(), &length), 8) << "a folder";
    EXPECT_EQ(f_write(inMissingFolder.c_str(), bytes, 1), 8);
    EXPECT_EQ(f_write((*dir).c_str(), bytes, 1), 8);
}

TEST(FileHelpersTest, HeaderRecordHoldsTheNameAndTheValue) {
    // 260 bytes: a 256-byte name field and a 4-byte value. The 0xEE fill proves the zero padding
    // is written.
    std::vector<uint8_t> record(260, 0xEE);
    EXPECT_EQ(f_header("MsgA001.mxd", record.data(), 0x01020304), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "MsgA001.mxd");
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 11, record.begin() + 256), std::vector<uint8_t>(245, 0));
    // The value is stored with its low byte first: 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 256, record.end()), (std::vector<uint8_t>{4, 3, 2, 1}));

    const std::string longest(255, 'n');
    // 255 characters fill bytes 0 to 254 and leave byte 255 for the terminator.
    EXPECT_EQ(f_header(longest.c_str(), record.data(), 7), 0);
    EXPECT_EQ(record[254], 'n');
    EXPECT_EQ(record[255], 0);
    // One byte more cannot keep its terminator: refused, the record kept.
    const std::string tooLong(256, 'm');
    EXPECT_EQ(f_header(tooLong.c_str(), record.data(), 9), 16);
    // The refused call changed neither the earlier name nor the value 7.
    EXPECT_EQ(record[0], 'n');
    EXPECT_EQ(record[256], 7);
}

// g_file_trash finds the trash under XDG_DATA_HOME, read once per process:
// each of these tests runs in a process of its own under ctest.
class DeleteFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any delete call in this process, since the trash folder is looked up only
        // once.
        setenv("XDG_DATA_HOME", (*dir_ / "data").c_str(), 1);
        fs::create_directories(*dir_ / "data");
        Write(*dir_ / "one.wav", "1");
        Write(*dir_ / "two.wav", "22");
        fs::create_directories(*dir_ / "folder" / "inner");
        Write(*dir_ / "folder" / "inner" / "three.wav", "333");
    }
    // The paths, each ending in a zero byte, then an empty one.
    std::string List(const std::vector<std::string>& names) {
        std::string list;
        // Each path ends in a zero byte. The final added zero, followed by the terminator of
        // c_str, ends the list.
        for (const auto& name : names) list += (*dir_ / name).string() + '\0';
        return list + '\0';
    }
    // The folder is made when the fixture is built, before SetUp fills it.
    TempDir dir_;
};

TEST_F(DeleteFileTest, ToTheTrashFromWhereItCanBeBroughtBack) {
    const std::string list = List({"one.wav", "folder"});
    // Mode 0 moves the items to the trash. The folder goes whole, with its inner files.
    EXPECT_EQ(Delete_File(nullptr, list.c_str(), 0), 0);
    EXPECT_FALSE(fs::exists(*dir_ / "one.wav"));
    EXPECT_FALSE(fs::exists(*dir_ / "folder"));
    EXPECT_TRUE(fs::exists(*dir_ / "two.wav")) << "only the listed paths";
    const fs::path trash = *dir_ / "data" / "Trash";
    EXPECT_EQ(Read(trash / "files" / "one.wav"), "1");
    EXPECT_EQ(Read(trash / "files" / "folder" / "inner" / "three.wav"), "333");
    // Each trashed item also gets a .trashinfo record under info, which the trash needs to restore
    // it.
    EXPECT_TRUE(fs::exists(trash / "info" / "one.wav.trashinfo"));
}

TEST_F(DeleteFileTest, ForGoodAndFailuresCounted) {
    const std::string list = List({"one.wav", "missing.wav", "folder", "gone.wav", "two.wav"});
    // Mode 1 deletes for good. The result counts the two missing entries, and the other three are
    // still removed.
    EXPECT_EQ(Delete_File(nullptr, list.c_str(), 1), 2) << "the missing ones fail, the others still go";
    EXPECT_FALSE(fs::exists(*dir_ / "one.wav"));
    EXPECT_FALSE(fs::exists(*dir_ / "folder"));
    EXPECT_FALSE(fs::exists(*dir_ / "two.wav"));
    // No files folder under the trash shows that mode 1 moved nothing there.
    EXPECT_FALSE(fs::exists(*dir_ / "data" / "Trash" / "files")) << "nothing went to the trash";

    const std::string missing = List({"missing.wav"});
    EXPECT_NE(Delete_File(nullptr, missing.c_str(), 0), 0);
    const char empty[2] = {0, 0};
    // A list holding only its end mark deletes nothing and gives 0.
    EXPECT_EQ(Delete_File(nullptr, empty, 0), 0);
}

}  // namespace
