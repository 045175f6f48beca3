/*
 * Holds the column tables of the file list and the recorder list, and works out a column's pixel
 * width from the list's client width.
 */
#include "ListColumns.h"

#include <algorithm>

namespace murmex::views {

// Integer percentage of the client width, never below the least width: at 300 NAME gets max(120,
// 120) = 120, at 500 it gets 200.
int ColumnSpec::Width(int clientWidth) const { return std::max(minimumWidth, clientWidth * percentOfWidth / 100); }

const std::array<ColumnSpec, 4> kFileListColumns = {{
    {text::kNameHeader, 40, 120, false, SortType::Text},
    {text::kSizeHeader, 18, 55, true, SortType::Number},
    {text::kTypeHeader, 15, 45, false, SortType::Text},
    {text::kDateHeader, 20, 60, false, SortType::Date},
}};

// The recorder's dates ("YY-MM-DD hh:mm.ss") sort as text.
const std::array<ColumnSpec, 5> kRecorderColumns = {{
    {text::kNameHeader, 40, 120, false, SortType::Text},
    {text::kSizeHeader, 18, 55, true, SortType::Number},
    {text::kFolderHeader, 15, 45, false, SortType::Text},
    {text::kDateHeader, 20, 60, false, SortType::Text},
    {text::kTypeHeader, 20, 60, false, SortType::Text},
}};

}  // namespace murmex::views
