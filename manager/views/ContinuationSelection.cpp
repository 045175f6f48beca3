/*
 * Extends a recorder-list selection so each continuation row whose head row is selected becomes
 * selected too. Item numbers are first mapped to row indices, so each head lookup is a hash lookup
 * rather than a scan, and the caller gets back the rows that were added.
 */
#include "ContinuationSelection.h"

#include <unordered_map>

namespace murmex::views {

std::vector<std::size_t> SelectContinuations(const std::vector<RecorderRow>& rows, std::vector<bool>& selected) {
    std::vector<std::size_t> added;
    // A selection of another length is left untouched and nothing is added.
    if (selected.size() != rows.size()) return added;
    std::unordered_map<std::uint32_t, std::size_t> rowOfItem;
    rowOfItem.reserve(rows.size());
    // emplace keeps the first row of a repeated item number.
    for (std::size_t i = 0; i < rows.size(); ++i) rowOfItem.emplace(rows[i].item, i);
    // Heads are never continuations themselves, so one pass is enough.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (selected[i] || !rows[i].head) continue;
        const auto head = rowOfItem.find(*rows[i].head);
        if (head != rowOfItem.end() && selected[head->second]) {
            selected[i] = true;
            added.push_back(i);
        }
    }
    return added;
}

}  // namespace murmex::views
