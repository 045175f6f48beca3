// The recorder list's selection rule: a continuation message ("*") goes
// with the message it continues, so selecting that head selects its
// continuations too.
#pragma once

#include <cstddef>
#include <vector>

#include "RecorderRows.h"

namespace murmex::views {

// `selected` runs parallel to `rows`. Selects every unselected row whose head
// is in the list and selected; returns the indices it selected, in row order.
std::vector<std::size_t> SelectContinuations(const std::vector<RecorderRow>& rows, std::vector<bool>& selected);

}  // namespace murmex::views
