/*
 * Walks the frame data once, sorting each frame into one of eight classes by the top three bits of
 * its first byte and recording, per class, the frame count and the byte offset and PCM position of
 * its first and last frame. Line turns one class into a count line and, for a class that has
 * frames, a positions line; the tail adds the count of frames starting with 1000 in binary. Each
 * format is passed to FormatChecked with its English default beside it.
 */
#include "FrameStatistics.h"

#include <array>

#include "MxdFile.h"
#include "PlayerTimes.h"
#include "Texts.h"

namespace murmex::player {

namespace {

// Positions are kept as PCM bytes before the frame and turned into seconds only when the line is
// written.
struct ClassCount {
    std::uint64_t frames = 0;
    std::uint32_t firstOffset = 0, lastOffset = 0;
    std::uint64_t firstPcm = 0, lastPcm = 0;
};

std::string Line(int code, const ClassCount& c, const StatisticsFormats& formats, const StatisticsFormats& english) {
    std::string text = FormatChecked(formats.count, english.count, code, static_cast<unsigned long long>(c.frames));
    if (c.frames == 0) return text + "\n";
    // Example: a first position of 3725 seconds prints as 1:02:05, from 3725/3600 = 1, 3725/60%60
    // = 2 and 3725%60 = 5.
    const auto first = SecondsOfPcm(c.firstPcm), last = SecondsOfPcm(c.lastPcm);
    return text + FormatChecked(formats.positions, english.positions, static_cast<unsigned long long>(first / 3600),
                                static_cast<unsigned long long>(first / 60 % 60),
                                static_cast<unsigned long long>(first % 60), c.firstOffset,
                                static_cast<unsigned long long>(last / 3600),
                                static_cast<unsigned long long>(last / 60 % 60),
                                static_cast<unsigned long long>(last % 60), c.lastOffset);
}

}  // namespace

std::string FrameStatisticsText(std::span<const std::uint8_t> frameData, const StatisticsFormats& formats) {
    const StatisticsFormats english;
    std::array<ClassCount, 8> classes{};
    std::uint64_t code80 = 0, pcm = 0;
    FrameWalker walk(frameData);
    while (const auto step = walk.Next()) {
        const std::uint8_t first = frameData[step->offset];
        ClassCount& c = classes[first >> 5];
        // The post-increment tests the count before this frame, so only a class's first frame sets
        // the first fields, while the last fields follow every frame.
        if (c.frames++ == 0) {
            c.firstOffset = step->offset;
            c.firstPcm = pcm;
        }
        c.lastOffset = step->offset;
        c.lastPcm = pcm;
        // A first byte from 0x80 to 0x8F qualifies, which is half of class 4.
        if ((first >> 4) == 0x8) ++code80;
        // pcm is advanced only after recording, so each stored position is the PCM before that
        // frame.
        pcm += std::uint64_t{step->frames} * kPcmBytesPerFrame;
    }
    std::string text;
    // i << 5 gives the class code shown: 0x00, 0x20 and so on up to 0xE0.
    for (int i = 0; i < 8; ++i) text += Line(i << 5, classes[i], formats, english);
    return text + FormatChecked(formats.tail, english.tail, static_cast<unsigned long long>(code80));
}

}  // namespace murmex::player
