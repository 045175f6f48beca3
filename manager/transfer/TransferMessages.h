// The texts the transfer jobs show, by their string-table numbers (Texts.h).
#pragma once

#include <cstdint>
#include <string>

#include "Texts.h"

namespace murmex::transfer_text {

inline constexpr TextId kReplaceQuestion{32774};            // path
inline constexpr TextId kNoFileInformation{57353};          // folder name, slot + 1
inline constexpr TextId kCannotWrite{57354};                // cursor position or block address
inline constexpr TextId kCannotUpdateSystemArea{57355};
inline constexpr TextId kOutOfMessage{57356};
inline constexpr TextId kCannotRead{57358};                 // cursor position
inline constexpr TextId kCannotMakeFileInformation{57359};  // folder name, free kilobytes
inline constexpr TextId kTypeMismatch{57360};               // path
// Failures on the PC side that the jobs report rather than pass over; path.
inline constexpr TextId kCannotCreatePcFile{60001};
inline constexpr TextId kCannotWritePcFile{60002};
inline constexpr TextId kCannotReadPcFile{60003};
// A file the marker format would give back shorter than it is; path.
inline constexpr TextId kCannotKeepWhole{60004};

inline constexpr std::uint32_t kNotifyFileListChanged = 0xFF04;
inline constexpr std::uint32_t kNotifyRecorderListChanged = 0xFF06;

// The numbered text in the user's language, filled in; as long as it needs.
template <class... Args>
std::string Format(TextId id, Args... args) {
    return FormatText(id, args...);
}

}  // namespace murmex::transfer_text
