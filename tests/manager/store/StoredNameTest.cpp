// Stored names of data messages: bytes from PCs of any code page become
// valid UTF-8 and harmless PC file names.
#include "StoredName.h"

#include <gtest/gtest.h>

namespace murmex {
namespace {

StoredNameCodec Named(const char* encoding) {
    const auto codec = StoredNameCodec::ForEncoding(encoding);
    if (!codec) ADD_FAILURE() << "iconv does not take " << encoding;
    return codec.value_or(StoredNameCodec());
}

TEST(StoredName, DecodesTheCodePageThePcUsed) {
    struct Case {
        const char* encoding;  // empty: automatic
        std::string stored;
        std::string shown;
    } cases[] = {
        {"", "report.doc", "report.doc"},
        {"", "日本.txt", "日本.txt"},                                // UTF-8 as it is
        {"", "\x93\xFA\x96\x7B.txt", "日本.txt"},                    // code page 932
        {"", "\xB1\xB2\xB3", "ｱｲｳ"},                                 // 932's one-byte katakana
        {"", "caf\xE9.txt", "café.txt"},                             // not 932 (E9 needs a second byte): 1252
        {"", "\x80 5", "€ 5"},                                       // 0x80 is nothing in 932
        {"", "a\x81.txt", "a\xEF\xBF\xBD.txt"},                      // valid in neither
        {"", "\xC0\xAF", "ﾀｯ"},                                      // an overlong '/' is no UTF-8
        {"", "\xED\xA0\x80x", "í\xC2\xA0€x"},                      // nor is a surrogate
        {"cp949", "\xC7\xD1\xB1\xB9", "한국"},                       // automatic would read ﾇﾑｱｹ
        {"CP1252", "\x93\xFA\x96\x7B", "“ú–{"},
        {"utf-8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    };
    for (const Case& c : cases) {
        const StoredNameCodec codec = *c.encoding ? Named(c.encoding) : StoredNameCodec();
        const std::string shown = codec.Decode(c.stored);
        EXPECT_EQ(shown, c.shown) << c.encoding << " " << c.stored;
        EXPECT_TRUE(IsValidUtf8(shown)) << c.stored;
    }
    EXPECT_EQ(StoredNameCodec().Decode("\xC7\xD1\xB1\xB9"), "ﾇﾑｱｹ");
}

TEST(StoredName, OnlyEncodingsThatKeepAsciiAreTaken) {
    for (const char* taken : {"cp932", "CP1252", "windows-1252", "SHIFT_JIS", "cp949", "UTF-8"})
        EXPECT_TRUE(StoredNameCodec::ForEncoding(taken)) << taken;
    // UTF-16 would store NUL bytes, which end a stored name; UTF-7 turns
    // '_' into "+AF8-".
    for (const char* refused : {"", "no-such-code-page", "UTF-16", "UCS-4", "EBCDIC-US", "UTF-7"})
        EXPECT_FALSE(StoredNameCodec::ForEncoding(refused)) << refused;
}

TEST(StoredName, EncodesForOlderPcsAndKeepsWhatTheCodePageLacks) {
    const StoredNameCodec cp932 = Named("cp932");
    EXPECT_EQ(cp932.Encode("日本.txt"), "\x93\xFA\x96\x7B.txt");
    EXPECT_EQ(cp932.Decode(cp932.Encode("議事録 ｱ.doc")), "議事録 ｱ.doc");
    EXPECT_EQ(cp932.Encode("smile 😀.txt"), "smile 😀.txt");  // not in 932: stored as UTF-8
    EXPECT_EQ(cp932.Encode("bad \xFF.txt"), "bad \xFF.txt");  // not UTF-8 at all: the bytes as they are
    EXPECT_EQ(Named("cp1252").Encode("café"), "caf\xE9");
    EXPECT_EQ(StoredNameCodec().Encode("日本.txt"), "日本.txt");
}

TEST(StoredName, PcFileNamesStayOneHarmlessComponent) {
    struct Case {
        std::string name;
        std::string safe;
    } cases[] = {
        {"日本.txt", "日本.txt"}, {"a/b", "a_b"},         {"/", "_"},   {".", "_"},
        {"..", "_"},            {"...", "..."},          {"", "_"},    {std::string("a\0b", 3), "a_b"},
        {"a\tb\x7F", "a_b_"},   {"a\xC2\x85" "b", "a_b"}, {"\xC2\xA0", "\xC2\xA0"},  // C1 control, no-break space
        {"a\xFF", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(SafePcFileName(c.name), c.safe) << c.name;

    std::string longName;
    for (int i = 0; i < 300; ++i) longName += "日";
    const std::string cut = SafePcFileName(longName + ".txt");
    EXPECT_EQ(cut.size(), 83 * 3 + 4u);  // whole characters only, the extension kept
    EXPECT_EQ(cut.substr(cut.size() - 4), ".txt");
    EXPECT_TRUE(IsValidUtf8(cut));
    EXPECT_EQ(SafePcFileName(std::string(300, 'a') + "." + std::string(40, 'b')), std::string(255, 'a'));
}

TEST(StoredName, MessageNamesDecodeOnlyTheStoredPart) {
    struct Case {
        std::uint8_t type;
        std::string fileName;
        std::string displayName;
        const char* encoding;
        std::string decodedFile;
        std::string decodedDisplay;
    } cases[] = {
        {0x80, "MsgA003-\x93\xFA\x96\x7B.doc", "\x93\xFA\x96\x7B.doc", "", "MsgA003-日本.doc", "日本.doc"},
        {0x80, "MsgPic012-caf\xE9", "caf\xE9", "", "MsgPic012-café", "café"},
        {0x80, "MsgB001-a/../b", "a/../b", "cp932", "MsgB001-a_.._b", "a_.._b"},  // as if the store had let '/' by
        {0x80, "MsgA004.mxd", "MsgA004.mxd", "", "MsgA004.mxd", "MsgA004.mxd"},  // no name kept
        {0x00, "MsgA001.mxd", "MsgA001.mxd", "cp949", "MsgA001.mxd", "MsgA001.mxd"},
    };
    for (const Case& c : cases) {
        MessageInfo info;
        info.type = c.type;
        info.fileName = c.fileName;
        info.displayName = c.displayName;
        const StoredNameCodec codec = *c.encoding ? Named(c.encoding) : StoredNameCodec();
        EXPECT_EQ(DecodedFileName(info, codec), c.decodedFile);
        EXPECT_EQ(DecodedDisplayName(info, codec), c.decodedDisplay);
    }
}

}  // namespace
}  // namespace murmex
