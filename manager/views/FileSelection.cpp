/*
 * Reduces a file-list selection to bit flags the commands test: SelectionFacts ORs the EntryFacts
 * of the selected rows, and a row counts as a file when its size text is not empty.
 */
#include "FileSelection.h"

namespace murmex::views {

std::string LowerExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    // A name ending in '.' gives an empty extension.
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::uint32_t EntryFacts(std::string_view name, bool isFile) {
    if (!isFile) return 0;
    const std::string ext = LowerExtension(name);
    // "Song.WAV" gives kSelectedFile | kSelectedWav; any other file gives kSelectedFile alone.
    return kSelectedFile | (ext == "wav" ? kSelectedWav : 0) | (ext == "mxd" ? kSelectedMxd : 0);
}

std::uint32_t SelectionFacts(const std::vector<FileRow>& rows, const std::vector<std::size_t>& selected) {
    std::uint32_t facts = 0;
    for (std::size_t i : selected)
        if (i < rows.size()) facts |= EntryFacts(rows[i].name, rows[i].IsFile());
    return facts;
}

bool OpensWithPlayer(std::string_view name) {
    return name.size() >= 4 && (name.ends_with(".mxd") || name.ends_with(".MXD"));
}

}  // namespace murmex::views
