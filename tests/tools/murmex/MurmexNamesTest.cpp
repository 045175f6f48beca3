// Names of data messages stored by PCs of other code pages: murmex lists,
// prints as JSON and gets them as UTF-8, and puts them in the code page asked.
#include <nlohmann/json.hpp>

#include "MurmexCliFixture.h"

namespace {

using namespace murmex::test;
namespace fs = std::filesystem;

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The whole output must parse: nlohmann refuses anything that is not UTF-8.
nlohmann::json ParseJson(const Result& r) {
    try {
        return nlohmann::json::parse(r.out);
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << r.out;
        return {};
    }
}

TEST_F(MurmexCli, StoredNamesOfAnyCodePageListAndComeBackAsUtf8) {
    struct Case {
        std::string stored;  // the PC file's name, which put keeps as it is
        const char* encoding;
        std::string shown;   // the NAME column, "display_name", the PC file behind MsgA001-
    } cases[] = {
        {"日本.txt", "", "日本.txt"},
        {"\x93\xFA\x96\x7B.txt", "", "日本.txt"},
        {"caf\xE9.txt", "", "café.txt"},
        {"a\x81.txt", "", "a\xEF\xBF\xBD.txt"},
        {"\xC7\xD1\xB1\xB9.txt", "", "ﾇﾑｱｹ.txt"},  // Korean bytes are valid 932 too...
        {"\xC7\xD1\xB1\xB9.txt", "cp949", "한국.txt"},  // ...which the user can overrule
        {"\x93\xFA\x96\x7B.txt", "CP1252", "“ú–{.txt"},
        // 244 bytes on the card, 372 in UTF-8: cut to a name the PC takes.
        {Repeat("\x93\xFA", 120) + ".txt", "", Repeat("日", 81) + ".txt"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string card = "c" + std::to_string(++n) + ".tmf";
        const std::string option = *c.encoding ? std::string(" --name-encoding ") + c.encoding : "";
        ASSERT_EQ(Run("format " + card + " --variant 0xFF000013").status, 0);
        const std::string bytes = RandomBytes(3000, n);
        WriteFile(dir_ / c.stored, bytes);
        ASSERT_EQ(Run("--image " + card + " put '" + c.stored + "'").status, 0);

        const Result ls = Run("--image " + card + " ls --json" + option);
        ASSERT_EQ(ls.status, 0) << ls.err;
        const nlohmann::json listed = ParseJson(ls);
        ASSERT_EQ(listed["messages"].size(), 1u) << ls.out;
        EXPECT_EQ(listed["messages"][0]["display_name"], c.shown);
        EXPECT_EQ(listed["messages"][0]["file_name"], "MsgA001-" + c.shown);
        EXPECT_NE(Run("--image " + card + " ls" + option).out.find(c.shown + " "), std::string::npos);

        // The listed name names the message, and the PC file carries it.
        const std::string out = "back" + std::to_string(n);
        const Result get = Run("--image " + card + " get '" + c.shown + "' -o " + out + option);
        ASSERT_EQ(get.status, 0) << get.err;
        EXPECT_EQ(ReadFile(dir_ / out / ("MsgA001-" + c.shown)), bytes);
        fs::remove(dir_ / c.stored);
    }
}

TEST_F(MurmexCli, PutStoresNamesInTheCodePageAsked) {
    ASSERT_EQ(Run("format card.tmf --variant 0xFF000001").status, 0);
    WriteFile(dir_ / "日本.txt", "nihon");
    WriteFile(dir_ / "smile 😀.txt", "no such character in 932");
    ASSERT_EQ(Run("--image card.tmf put 日本.txt 'smile 😀.txt' --name-encoding cp932").status, 0);

    const std::string image = ReadFile(dir_ / "card.tmf");
    EXPECT_NE(image.find(std::string("\x93\xFA\x96\x7B.txt\0", 9)), std::string::npos);
    EXPECT_EQ(image.find("日本.txt"), std::string::npos);
    EXPECT_NE(image.find(std::string("smile 😀.txt\0", 15)), std::string::npos);  // kept as UTF-8

    const nlohmann::json listed = ParseJson(Run("--image card.tmf ls --json"));
    ASSERT_EQ(listed["messages"].size(), 2u);
    EXPECT_EQ(listed["messages"][0]["display_name"], "日本.txt");
    EXPECT_EQ(listed["messages"][1]["display_name"], "smile 😀.txt");
    ASSERT_EQ(Run("--image card.tmf get -o back").status, 0);
    EXPECT_EQ(ReadFile(dir_ / "back/MsgA001-日本.txt"), "nihon");
}

}  // namespace
