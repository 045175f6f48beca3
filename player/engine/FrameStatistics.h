// The frame statistics of an MXD file's frame data: per frame class (the top
// three bits of a frame's first byte) the count and where the first and the
// last such frame lie, then the count of frames starting with 1000 in binary.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace murmex::player {

// Marks the formats for the translation tools: the player's window
// translates them in its own context. To the compiler they are the English.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// The printf formats of the text, replaceable by translations that take the
// same conversions (a format that does not is replaced by the English one).
struct StatisticsFormats {
    // The class code and its count.
    std::string count = QT_TRANSLATE_NOOP("murmex::player::PlayerWindow", "Code %2.2X : %8.llu");
    // Hours, minutes, seconds and offset of the first and of the last frame.
    std::string positions = QT_TRANSLATE_NOOP(
        "murmex::player::PlayerWindow",
        " , First Code Pos : %.1llu:%2.2llu:%2.2lluSec(%7.7Xh) , Last Code Pos : %.1llu:%2.2llu:%2.2lluSec(%7.7Xh)\n");
    // The count of frames starting with 1000 in binary.
    std::string tail = QT_TRANSLATE_NOOP("murmex::player::PlayerWindow", "\n80h Code Count : %llu");
};

std::string FrameStatisticsText(std::span<const std::uint8_t> frameData, const StatisticsFormats& formats = {});

}  // namespace murmex::player
