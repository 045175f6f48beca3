/*
 * Builds sort keys and compares them. SortKey and LengthSortKey make the keys, CompareKeys orders
 * two keys by a column's sort type, and SortedOrder stable-sorts item indices with it. SortState
 * keeps one ascending flag per column and the last column sorted, and ignores columns outside its
 * range.
 */
#include "SortKeys.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <numeric>
#include <optional>

namespace murmex::views {

namespace {

// Matches the %.10u width that SortKey and LengthSortKey write.
constexpr std::size_t kItemDigits = 10;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Folds only A–Z; bytes of 128 and up stay as they are and compare unsigned.
unsigned char Lower(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Reads a run of digits at `pos` (at most `limit` of them) as a 64-bit value
// that stops growing at its largest.
std::int64_t ReadNumber(std::string_view s, std::size_t& pos, std::size_t limit) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (std::size_t n = 0; pos < s.size() && n < limit && IsDigit(s[pos]); ++pos, ++n) {
        const int digit = s[pos] - '0';
        // value*10+digit would pass kMax exactly when value exceeds (kMax-digit)/10. At that point
        // the value sticks at kMax and stays there.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

int Sign(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareText(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When the keys are equal up to the shorter length, the shorter one comes first: "ab" sorts
    // before "Abc".
    return Sign(static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size()));
}

// The item data, then the number the column text begins with.
int CompareNumber(std::string_view a, std::string_view b) {
    std::size_t pa = 0, pb = 0;
    // The prefix is capped at ten digits, so the text's own digits are read apart. In "0000000005"
    // followed by "12KB", 5 is read, then 12. In a LengthSortKey the first read is the length and
    // the second the item data.
    const std::int64_t itemA = ReadNumber(a, pa, kItemDigits), itemB = ReadNumber(b, pb, kItemDigits);
    if (itemA != itemB) return Sign(itemA, itemB);
    // Where no digits follow, the read gives 0, so such keys tie here.
    return Sign(ReadNumber(a, pa, std::string_view::npos), ReadNumber(b, pb, std::string_view::npos));
}

// Minutes and seconds since year 0 of "YYYY-MM-DD hh:mm[:ss]"; only the
// order matters, so months count 31 days.
std::optional<std::int64_t> ParseDate(std::string_view s) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    // sscanf needs a terminated string, so at most the first 64 bytes are copied.
    const std::string text(s.substr(0, 64));
    const int got = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute,
                                &second, &tail);
    // got is 5 without seconds and 6 with them. A seventh field, meaning text after the seconds,
    // rejects the key.
    if (got != 5 && got != 6) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 0 ||
        hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    // Each field's multiplier is above that field's largest value: 12 months, 31 days, 24 hours,
    // 60 minutes, and 61 for seconds up to 60. So later dates always give larger numbers.
    return ((((std::int64_t{year} * 12 + month) * 31 + day) * 24 + hour) * 60 + minute) * 61 + second;
}

int CompareDate(std::string_view a, std::string_view b) {
    const auto da = ParseDate(a), db = ParseDate(b);
    if (da && db) return Sign(*da, *db);
    // Unparsed keys go after every date, so the order stays a strict weak one.
    return Sign(da ? 0 : 1, db ? 0 : 1);
}

}  // namespace

std::string SortKey(std::uint32_t itemData, int column, std::string_view text) {
    // Only NAME and SIZE are prefixed: item 65538 with "a.wav" gives "0000065538a.wav".
    if (column != 0 && column != 1) return std::string(text);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.10u", itemData);
    return std::string(digits) + std::string(text);
}

std::string LengthSortKey(std::uint32_t length, std::uint32_t itemData) {
    char digits[24];
    // Twenty digits: length 2048 and item 3 give "00000020480000000003". 24 bytes hold them and
    // the terminator.
    std::snprintf(digits, sizeof digits, "%.10u%.10u", length, itemData);
    return digits;
}

int CompareKeys(SortType type, std::string_view a, std::string_view b) {
    switch (type) {
        case SortType::Number: return CompareNumber(a, b);
        case SortType::Date: return CompareDate(a, b);
        case SortType::Text: break;
    }
    return CompareText(a, b);
}

std::vector<std::size_t> SortedOrder(const std::vector<std::string>& keys, SortType type, bool ascending) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Descending flips the test rather than reversing the result, so ties keep list order both
    // ways.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const int c = CompareKeys(type, keys[x], keys[y]);
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

bool SortState::Toggle(int column) {
    // An out-of-range column changes nothing and reports false.
    if (column < 0 || column >= kColumns) return false;
    ascending_[column] = !ascending_[column];
    last_ = column;
    // Flags start clear, so the first click on a column makes it ascending.
    return ascending_[column];
}

void SortState::SetAscending(int column) {
    if (column < 0 || column >= kColumns) return;
    ascending_[column] = true;
    last_ = column;
}

bool SortState::Ascending(int column) const { return column >= 0 && column < kColumns && ascending_[column]; }

}  // namespace murmex::views
