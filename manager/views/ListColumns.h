// The columns of the two lists: header text, share of the list's width,
// least width, alignment and the way each sorts.
#pragma once

#include <array>

#include "SortKeys.h"
#include "Texts.h"

namespace murmex::views {

struct ColumnSpec {
    TextId header;
    int percentOfWidth;
    int minimumWidth;
    bool rightAligned;
    SortType sort;

    // The column's width in a list of the given client width.
    int Width(int clientWidth) const;
};

// NAME, SIZE, TYPE, DATE.
extern const std::array<ColumnSpec, 4> kFileListColumns;
// NAME, SIZE, FOLDER, DATE, TYPE.
extern const std::array<ColumnSpec, 5> kRecorderColumns;

}  // namespace murmex::views
