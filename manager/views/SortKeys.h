// Sorting the two lists by a column. Every item gets a key: for the NAME and
// SIZE columns its item data as ten digits followed by the column text (so
// folders sort before files and messages by folder and slot), for the other
// columns the text alone. Keys compare as text without case, as numbers or
// as dates, by the column's sort type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace murmex::views {

enum class SortType { Text, Number, Date };

std::string SortKey(std::uint32_t itemData, int column, std::string_view text);
// A SIZE key that orders by the length itself (a text such as "4KB" has lost
// it), then by the item data among equal lengths; compared as a number key.
std::string LengthSortKey(std::uint32_t length, std::uint32_t itemData);

// Negative, zero or positive, ascending. Every comparison is a strict weak
// order, whatever the keys hold.
//  Text: byte-wise, ASCII letters without case.
//  Number: the ten-digit item data first, then the number that follows
//    (each read as a 64-bit value, saturating); no digits reads as 0.
//  Date: "YYYY-MM-DD hh:mm[:ss]" in time order; keys that do not parse sort
//    after every date and equal among themselves.
int CompareKeys(SortType type, std::string_view a, std::string_view b);

// The order of the items (indices into keys) sorted by the keys; equal keys
// keep their order.
std::vector<std::size_t> SortedOrder(const std::vector<std::string>& keys, SortType type, bool ascending);

// A list's sort state: the ascending flag of each column (all clear at
// first) and the last sorted column.
class SortState {
public:
    static constexpr int kColumns = 8;
    // A click on a column header: toggles its flag; true when it is now ascending.
    bool Toggle(int column);
    // Sets the column ascending, as a fresh listing does.
    void SetAscending(int column);
    bool Ascending(int column) const;
    int LastColumn() const { return last_; }

private:
    bool ascending_[kColumns] = {};
    int last_ = -1;
};

}  // namespace murmex::views
