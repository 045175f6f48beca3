// The numbered text table and its language hook.
#include <gtest/gtest.h>

#include "Texts.h"

namespace murmex {
namespace {

// Tests that Text looks up English wording by number, with an empty string for an unknown number,
// until SetTextTranslator installs a hook whose non-empty answers replace it. FormatText fills a
// format's conversions, and uses the translated format only when SameConversions finds its
// conversions match the English ones.
constexpr TextId kNoFileInformation{57353};
constexpr TextId kCannotWrite{57354};

// Answers an empty string for any id it has no entry for; the tests show Text then gives the
// English wording.
std::string Japanese(TextId id, std::string_view) {
    switch (static_cast<int>(id)) {
        case 57345: return "準備完了";
        case 57353: return "USBからファイル情報が見つかりません (フォルダ %s、メッセージ %3.3d)";
        case 57354: return "USBに書き込めません (%s)";  // a wrong conversion
        default: return {};
    }
}

class TextsTest : public ::testing::Test {
protected:
    // Clears the hook after each test so a translator set in one cannot change what the next test
    // sees.
    void TearDown() override { SetTextTranslator(nullptr); }
};

TEST_F(TextsTest, EnglishByNumberUntilAHookTranslates) {
    EXPECT_EQ(Text(text::kReady), "Ready");
    EXPECT_EQ(Text(TextId{57352}), "USB  initialization failed.");
    EXPECT_EQ(Text(TextId{12345}), "");
    // The %3.3d conversion pads 7 to three digits, giving "007".
    EXPECT_EQ(FormatText(kNoFileInformation, "A", 7), "Can not found file infomation from USB (Folder A, Message 007)");

    SetTextTranslator(Japanese);
    EXPECT_EQ(Text(text::kReady), "準備完了");
    EXPECT_EQ(Text(text::kNewFolder), "New Folder");  // no translation: English
    EXPECT_EQ(FormatText(kNoFileInformation, "A", 7), "USBからファイル情報が見つかりません (フォルダ A、メッセージ 007)");
    // A translation whose conversions differ would read an integer as a
    // string; the English format is used instead.
    EXPECT_EQ(FormatText(kCannotWrite, 0x4000u), "Can not write to USB (00004000)");
    // Gives the untranslated format with its conversions unfilled, even while a hook is set.
    EXPECT_EQ(EnglishText(kCannotWrite), "Can not write to USB (%8.8X)");
}

TEST_F(TextsTest, ConversionsMustMatchOneByOne) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"%s and %d", "%s und %d", true},
        {"%s and %d", "%d und %s", false},
        {"100%% %s", "%s 100%%", true},
        {"%3.3d", "%d", false},
        {"%s", "%s %s", false},
        {"%s", "%s %", false},
        {"no conversions", "keine", true},
        {"%ld", "%d", false},
        {"Code %2.2X : %8.llu", "%8.llu %2.2X", false},
        {"%7.7Xh", "%7.7Xh%n", false},
    };
    // The cases show that order, width, precision and length modifiers must all agree, that "%%"
    // counts as plain text, and that a stray "%" or an extra conversion makes the two differ.
    for (const auto& [a, b, same] : cases) EXPECT_EQ(SameConversions(a, b), same) << a << " | " << b;
}

}  // namespace
}  // namespace murmex
