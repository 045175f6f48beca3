// What the file list's selection says to the commands: whether it holds WAV
// files, MXD files, any file at all; and which files the player opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FileListTexts.h"

namespace murmex::views {

inline constexpr std::uint32_t kSelectedWav = 1u << 0;   // a selected file ends in .wav (any case)
inline constexpr std::uint32_t kSelectedMxd = 1u << 1;   // a selected file ends in .mxd (any case)
inline constexpr std::uint32_t kSelectedFile = 1u << 31; // at least one selected item is a file

// The lower-cased text after the last '.', empty without one.
std::string LowerExtension(std::string_view name);

// The facts of one item; a folder adds none.
std::uint32_t EntryFacts(std::string_view name, bool isFile);
// The facts of the selected rows (indices into rows; out-of-range ones are ignored).
std::uint32_t SelectionFacts(const std::vector<FileRow>& rows, const std::vector<std::size_t>& selected);

// Double click: a file named "….mxd" or "….MXD" exactly goes to the player;
// any other spelling is opened like any other file.
bool OpensWithPlayer(std::string_view name);

}  // namespace murmex::views
