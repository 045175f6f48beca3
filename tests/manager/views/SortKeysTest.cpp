// Sorting by column: the keys, the three comparisons and whole lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ListColumns.h"
#include "RecorderRows.h"
#include "SortKeys.h"

namespace murmex::views {
namespace {

// Reduces a comparison result to -1, 0 or 1, so only its sign is checked.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(SortKeys, KeysAndComparisons) {
    // SortKey puts the item data in front as ten zero-padded digits, followed by the column text;
    // for column 2 the key is the text alone. 4294967295 fills all ten digits.
    EXPECT_EQ(SortKey(2, 0, "a.txt"), "0000000002a.txt");
    EXPECT_EQ(SortKey(65537, 1, "3KB"), "00000655373KB");
    EXPECT_EQ(SortKey(2, 2, "Text File"), "Text File");
    EXPECT_EQ(SortKey(4294967295u, 0, ""), "4294967295");

    // a is compared with b, and sign is the expected sign. Date keys may carry seconds, which then
    // count. A readable date sorts before an unreadable one, and two unreadable keys are equal, as
    // month 13 shows.
    struct Case {
        SortType type;
        const char* a;
        const char* b;
        int sign;
    };
    // Text compares ignore case. Number compares read the first ten characters as one number and
    // the digits after them as a second, so "0000065536100KB" sorts before "00000655371KB" because
    // 65536 < 65537, whatever the sizes. Text with no digits reads as 0.
    const Case cases[] = {
        {SortType::Text, "abc", "ABD", -1},
        {SortType::Text, "ABC", "abc", 0},
        {SortType::Text, "ab", "abc", -1},
        {SortType::Text, "\xff", "a", 1},  // raw bytes above ASCII sort after it
        {SortType::Text, "0000000001zz", "0000000002aa", -1},
        // The item data first: a folder before every file, files by size.
        {SortType::Number, "0000000001", "00000000020KB", -1},
        {SortType::Number, "000000000212KB", "0000000002100KB", -1},
        {SortType::Number, "00000000029KB", "000000000210KB", -1},
        // Messages by folder and slot whatever their sizes.
        {SortType::Number, "0000065536100KB", "00000655371KB", -1},
        {SortType::Number, "00000000013KB", "00000000013KB", 0},
        // Digits beyond 64 bits saturate instead of wrapping.
        {SortType::Number, "000000000299999999999999999999999", "00000000021KB", 1},
        {SortType::Number, "", "0000000000", 0},
        {SortType::Number, "KB", "5", -1},
        {SortType::Date, "2024-01-02 03:04", "2024-01-02 03:05", -1},
        {SortType::Date, "2023-12-31 23:59", "2024-01-01 00:00", -1},
        {SortType::Date, "2024-01-02 03:04:59", "2024-01-02 03:04", 1},
        {SortType::Date, "2024-01-02 03:04", "not a date", -1},
        {SortType::Date, "garbage", "2024-13-02 03:04", 0},
    };
    // Each case also runs with its sides swapped and must give the opposite sign, which keeps the
    // comparison antisymmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareKeys(c.type, c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(CompareKeys(c.type, c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(SortKeys, FileListByNameAndSizePutsFoldersFirstAscendingAndLastDescending) {
    struct Item {
        std::uint32_t data;
        std::string name;
        std::string size;
    };
    const std::vector<Item> items = {{2, "b.wav", "12KB"}, {1, "Zeta", ""},  {2, "a.mxd", "100KB"},
                                     {1, "alpha", ""},     {2, "C.doc", "9KB"}};
    // Column 0 keys use the name and other columns use the size text, each behind the item data (1
    // for the folders and 2 for the files here).
    auto sorted = [&](int column, bool ascending) {
        std::vector<std::string> keys;
        for (const Item& i : items) keys.push_back(SortKey(i.data, column, column == 0 ? i.name : i.size));
        std::vector<std::string> names;
        for (std::size_t k : SortedOrder(keys, kFileListColumns[static_cast<std::size_t>(column)].sort, ascending))
            names.push_back(items[k].name);
        return names;
    };
    using Names = std::vector<std::string>;
    // Ascending puts the folders (data 1) first and compares names without case, so alpha comes
    // before Zeta; descending turns the whole order around.
    EXPECT_EQ(sorted(0, true), (Names{"alpha", "Zeta", "a.mxd", "b.wav", "C.doc"}));
    EXPECT_EQ(sorted(0, false), (Names{"C.doc", "b.wav", "a.mxd", "Zeta", "alpha"}));
    // By size, both folders have empty texts and tie; they keep their input order in both
    // directions, Zeta then alpha. Files go 9KB, 12KB, 100KB as numbers, not as text.
    EXPECT_EQ(sorted(1, true), (Names{"Zeta", "alpha", "C.doc", "b.wav", "a.mxd"}));
    EXPECT_EQ(sorted(1, false), (Names{"a.mxd", "b.wav", "C.doc", "Zeta", "alpha"}));
}

TEST(SortKeys, RecorderSizeOrdersByLengthThenByFolderAndSlot) {
    // Sizes as a card lists them, in slot order; equal lengths keep slot order.
    const std::pair<std::uint32_t, std::uint32_t> messages[] = {
        {0, 3453952}, {1, 168960}, {2, 4096}, {3, 1}, {65536, 1}, {65537, 5000}, {65538, 4096}};
    std::vector<RecorderRow> rows;
    for (const auto& [item, length] : messages) {
        RecorderRow row;
        row.item = item;
        row.length = length;
        row.size = SizeText(length);
        row.name = "m" + std::to_string(item);
        rows.push_back(row);
    }
    // RecorderRow::SortKeyOf builds the key for the given column from the row's own fields.
    auto sorted = [&](int column, bool ascending) {
        std::vector<std::string> keys;
        for (const RecorderRow& r : rows) keys.push_back(r.SortKeyOf(column));
        std::vector<std::uint32_t> items;
        for (std::size_t k : SortedOrder(keys, kRecorderColumns[static_cast<std::size_t>(column)].sort, ascending))
            items.push_back(rows[k].item);
        return items;
    };
    using Items = std::vector<std::uint32_t>;
    // Ascending puts lengths 1, 1, 4096, 4096 first, with ties in slot order, and ends with 5000,
    // 168960 and 3453952. Descending is the exact reverse, ties included, so there 65538 comes
    // before 2 and 65536 before 3.
    EXPECT_EQ(sorted(kRecorderSize, true), (Items{3, 65536, 2, 65538, 65537, 1, 0}));
    EXPECT_EQ(sorted(kRecorderSize, false), (Items{0, 1, 65537, 65538, 2, 65536, 3}));
    // NAME keeps the folder and slot order.
    EXPECT_EQ(sorted(kRecorderName, true), (Items{0, 1, 2, 3, 65536, 65537, 65538}));
}

TEST(SortKeys, DatesAmongUnreadableKeysStillSortInOrder) {
    // A comparison that called every unreadable key equal to every date
    // would not be an order at all; std::sort may then run off the range.
    std::vector<std::string> keys;
    // Of 300 dates, every third gets a leading "?" and cannot be read: 100 unreadable keys and 200
    // readable ones.
    for (int i = 0; i < 300; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "20%02d-%02d-01 10:%02d", i % 50, i % 12 + 1, i % 60);
        keys.push_back(i % 3 == 0 ? std::string("?") + text : text);
    }
    // A fixed seed makes the shuffle the same on every run.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    const auto order = SortedOrder(keys, SortType::Date, true);
    std::vector<std::string> sorted;
    for (std::size_t i : order) sorted.push_back(keys[i]);
    // All readable dates must come first and in order, and the 100 unreadable keys fill the tail.
    const auto firstUnread = std::find_if(sorted.begin(), sorted.end(), [](const std::string& k) { return k[0] == '?'; });
    EXPECT_TRUE(std::is_sorted(sorted.begin(), firstUnread));
    EXPECT_TRUE(std::all_of(firstUnread, sorted.end(), [](const std::string& k) { return k[0] == '?'; }));
    EXPECT_EQ(firstUnread - sorted.begin(), 200);
}

TEST(SortKeys, SortStateTogglesPerColumn) {
    SortState state;
    // A fresh state is not ascending on column 0, and its last column is -1.
    EXPECT_FALSE(state.Ascending(0));
    EXPECT_EQ(state.LastColumn(), -1);
    state.SetAscending(0);  // a fresh listing
    // Toggle flips one column and returns its new direction: column 0 goes from ascending to
    // descending, and column 2 from its fresh state to ascending.
    EXPECT_FALSE(state.Toggle(0));
    EXPECT_TRUE(state.Toggle(2));
    EXPECT_EQ(state.LastColumn(), 2);
    EXPECT_FALSE(state.Ascending(0));
    // Out-of-range columns (-1 and kColumns) return false and leave LastColumn unchanged.
    EXPECT_FALSE(state.Toggle(-1));
    EXPECT_FALSE(state.Toggle(SortState::kColumns));
    EXPECT_EQ(state.LastColumn(), 2);
}

TEST(ListColumns, WidthsFollowTheShareWithAFloor) {
    // Column 0 of the file list takes 40% of 1000, which is 400, but never drops below 120: 40% of
    // 100 would be 40.
    EXPECT_EQ(kFileListColumns[0].Width(1000), 400);
    EXPECT_EQ(kFileListColumns[0].Width(100), 120);
    // Recorder column 4 takes 20% of the width.
    EXPECT_EQ(kRecorderColumns[4].Width(1000), 200);
    EXPECT_TRUE(kRecorderColumns[1].rightAligned);
    EXPECT_EQ(kRecorderColumns[3].sort, SortType::Text);
    EXPECT_EQ(kFileListColumns[3].sort, SortType::Date);
    EXPECT_EQ(Text(kRecorderColumns[2].header), "FOLDER");
}

}  // namespace
}  // namespace murmex::views
