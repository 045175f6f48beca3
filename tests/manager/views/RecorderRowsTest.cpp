// Recorder rows from a real card image: column texts, icons, item data, the
// continuation heads and the "*" selection rule.
#include <gtest/gtest.h>

#include <climits>

#include "ContinuationSelection.h"
#include "JobTestSupport.h"
#include "RecorderRows.h"
#include "SortKeys.h"
#include "Texts.h"

namespace murmex::views {
namespace {

using test::Bytes;

TEST(RecorderTexts, ColumnTexts) {
    struct TypeCase {
        std::uint8_t type;
        const char* text;
        int iconInA;
        int iconInPic;
    };
    // Types 0 and 1 are SP and LP, 2 and 3 are the continuation "*", 6 and 7 are TTS, and 128 is a
    // PC file; 4, 129 and 255 have no text. In these cases a type with bit 7 set gets the data
    // icon, and any other type gets the voice icon in folder A and the picture icon in folder Pic.
    const TypeCase types[] = {
        {0, "SP", kVoiceIcon, kPictureIcon},   {1, "LP", kVoiceIcon, kPictureIcon},
        {2, "*", kVoiceIcon, kPictureIcon},    {3, "*", kVoiceIcon, kPictureIcon},
        {4, "", kVoiceIcon, kPictureIcon},     {6, "TTS", kVoiceIcon, kPictureIcon},
        {7, "TTS", kVoiceIcon, kPictureIcon},  {128, "PC File", kDataIcon, kDataIcon},
        {129, "", kDataIcon, kDataIcon},       {255, "", kDataIcon, kDataIcon},
    };
    for (const TypeCase& c : types) {
        EXPECT_EQ(TypeText(c.type), c.text) << int{c.type};
        EXPECT_EQ(IconFor(c.type, "A"), c.iconInA) << int{c.type};
        EXPECT_EQ(IconFor(c.type, "Pic"), c.iconInPic) << int{c.type};
    }
    // Lengths round up to whole kilobytes: UINT32_MAX is one byte short of 4 GiB and gives
    // 4194304KB.
    const std::pair<std::uint32_t, const char*> sizes[] = {
        {0, "0KB"}, {1, "1KB"}, {1024, "1KB"}, {1025, "2KB"}, {UINT32_MAX, "4194304KB"}};
    for (const auto& [length, text] : sizes) EXPECT_EQ(SizeText(length), text) << length;
    EXPECT_EQ(DateText({24, 1, 2, 3, 4, 5}), "24-01-02 03:04.05");
    // Date fields print as plain numbers with no range check, so 255 in every field still prints.
    EXPECT_EQ(DateText({255, 255, 255, 255, 255, 255}), "255-255-255 255:255.255");
}

// A generation-2 card keeps the continuation kind in its directory.
class RecorderCard : public ::testing::Test {
protected:
    // Formats the image for the variant found by FindVariant(0xFF000021) and mounts it. A failed
    // mount is a fatal assertion, so the test body then does not run.
    void SetUp() override {
        test::MakeFormattedImage(*FindVariant(0xFF000021), image_);
        card_ = std::make_unique<test::MountedCard>(image_);
        ASSERT_TRUE(card_->Mount());
    }
    // A type with bit 7 set is stored as a data message wrapping a file named notes.txt; any other
    // type gets raw pattern bytes. The default of 700 bytes stays under 1KB.
    void Add(std::uint32_t folder, std::uint8_t type, std::size_t bytes = 700) {
        const Bytes data = type & 0x80 ? test::DataMessage("notes.txt", test::Pattern(bytes, 3)) : test::Pattern(bytes, 1);
        ASSERT_TRUE(test::AddMessage(card_->Recorder(), card_->StoreDevice(), folder, data, type));
    }

    test::TempDir dir_;
    // image_ is initialized from dir_, so dir_ must stay declared above it.
    std::string image_ = dir_.File("card.tmf");
    std::unique_ptr<test::MountedCard> card_;
};

TEST_F(RecorderCard, RowsCarryTheColumnsAndTheHeadOfEachContinuation) {
    // Folder A: SP, *, *, LP, *; folder B: * first (no head), PC file, TTS.
    for (std::uint8_t type : {0, 2, 3, 1, 2}) Add(0, type);
    Add(1, 2);
    Add(1, 0x80, 1500);
    Add(1, 6);
    const CRecorder& rec = card_->Recorder();
    // The head checks below only mean something on a card that records the continuation kind,
    // which GetRecordKind(0, 1) returning 1 shows.
    ASSERT_EQ(rec.GetRecordKind(0, 1), 1) << "this variant must mark continuations";

    // std::nullopt lists every folder. Items run as folder * 65536 + slot, so the third message of
    // folder B is 65538.
    const RecorderRows all = ListRecorderRows(rec, std::nullopt);
    EXPECT_TRUE(all.unreadable.empty());
    ASSERT_EQ(all.rows.size(), 8u);
    struct Expected {
        std::uint32_t item;
        const char* type;
        const char* folder;
        std::optional<std::uint32_t> head;
    };
    // Each "*" row names as its head the nearest earlier non-"*" message in its own folder: items
    // 1 and 2 point to 0, and item 4 to 3. Folder B starts with "*" and has nothing before it, so
    // that row has no head; heads are not sought across folders.
    const Expected expected[] = {
        {0, "SP", "A", {}},          {1, "*", "A", 0u},          {2, "*", "A", 0u},
        {3, "LP", "A", {}},          {4, "*", "A", 3u},          {65536, "*", "B", {}},
        {65537, "PC File", "B", {}}, {65538, "TTS", "B", {}},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        const RecorderRow& row = all.rows[i];
        EXPECT_EQ(row.item, expected[i].item) << i;
        EXPECT_EQ(row.type, expected[i].type) << i;
        EXPECT_EQ(row.folder, expected[i].folder) << i;
        EXPECT_EQ(row.head, expected[i].head) << i;
        EXPECT_EQ(row.date, "24-01-02 03:04.05") << i;
    }
    // A voice message gets a generated name such as MsgA001.mxd, while a data message shows the
    // name of the file it wraps.
    EXPECT_EQ(all.rows[0].name, "MsgA001.mxd");
    EXPECT_EQ(all.rows[0].size, "1KB");
    EXPECT_EQ(all.rows[6].name, "notes.txt");
    EXPECT_EQ(all.rows[6].icon, kDataIcon);
    EXPECT_EQ(all.rows[0].icon, kVoiceIcon);

    // One folder alone keeps its heads.
    const RecorderRows b = ListRecorderRows(rec, 1u);
    // Listed alone, folder B keeps the same item numbers it has in the full list.
    ASSERT_EQ(b.rows.size(), 3u);
    EXPECT_EQ(b.rows[0].item, 65536u);
    EXPECT_FALSE(b.rows[0].head);

    // The status line counts all eight messages and shows the free space in whole kilobytes,
    // rounded down.
    EXPECT_EQ(StatusLine(rec), "8 File(s), " + std::to_string(rec.GetFreeBytes() / 1024) + "k Free");
}

TEST_F(RecorderCard, SelectingAHeadSelectsItsContinuationsInAnyRowOrder) {
    for (std::uint8_t type : {0, 2, 3, 1, 2}) Add(0, type);
    Add(1, 2);
    std::vector<RecorderRow> rows = ListRecorderRows(card_->Recorder(), std::nullopt).rows;
    // Sorted by SIZE descending, the list no longer runs in slot order.
    std::vector<std::string> keys;
    // Column 1 keys begin with the item number, so the descending Number sort reverses slot order
    // and each continuation now comes before its head.
    for (const RecorderRow& r : rows) keys.push_back(SortKey(r.item, 1, r.size));
    std::vector<RecorderRow> shown;
    for (std::size_t i : SortedOrder(keys, SortType::Number, false)) shown.push_back(rows[i]);
    // Finds an item's position in the shown order, or shown.size() when the item is not there.
    auto rowOf = [&](std::uint32_t item) {
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].item == item) return i;
        return shown.size();
    };

    struct Case {
        std::vector<std::uint32_t> picked;
        std::vector<std::uint32_t> added;
    };
    const Case cases[] = {
        {{0}, {1, 2}},        // the head takes both of its "*" messages
        {{3}, {4}},           // a later head only its own
        {{1}, {}},            // a continuation alone takes nothing
        {{65536}, {}},        // a continuation without head
        {{0, 3}, {1, 2, 4}},  // both heads
        {{0, 1}, {2}},        // an already selected one is not added again
    };
    for (const Case& c : cases) {
        // selected is indexed by position in shown, not by item number.
        std::vector<bool> selected(shown.size());
        for (std::uint32_t item : c.picked) selected[rowOf(item)] = true;
        std::vector<std::uint32_t> added;
        for (std::size_t i : SelectContinuations(shown, selected)) added.push_back(shown[i].item);
        std::sort(added.begin(), added.end());
        EXPECT_EQ(added, c.added) << "first pick " << c.picked[0];
        // SelectContinuations also marks in selected the rows it returns.
        for (std::uint32_t item : c.added) EXPECT_TRUE(selected[rowOf(item)]) << item;
    }
    // A head filtered out of the list selects nothing.
    std::vector<RecorderRow> onlyContinuations = {shown[rowOf(1)], shown[rowOf(2)]};
    std::vector<bool> selected(2);
    EXPECT_TRUE(SelectContinuations(onlyContinuations, selected).empty());
}

TEST(RecorderTexts, StatusAndHeadersComeThroughTheLanguageHook) {
    // The hook answers the status id with a printf-style pattern (file count, then free kilobytes)
    // and gives an empty string for every other id.
    SetTextTranslator([](TextId id, std::string_view) -> std::string {
        if (id == text::kRecorderStatus) return "%dファイル、空き%dk";
        return {};
    });
    // An unmounted recorder reports 0 files and 0k free.
    CRecorder unmounted;
    EXPECT_EQ(StatusLine(unmounted), "0ファイル、空き0k");
    // After the hook is set to nullptr, the built-in English text comes back.
    SetTextTranslator(nullptr);
    EXPECT_EQ(StatusLine(unmounted), "0 File(s), 0k Free");
}

}  // namespace
}  // namespace murmex::views
