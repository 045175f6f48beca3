#include "FrameStatistics.h"

#include <array>
#include <cstdio>

#include "MxdFile.h"
#include "PlayerTimes.h"

namespace murmex::player {

namespace {

struct ClassCount {
    std::uint64_t frames = 0;
    std::uint32_t firstOffset = 0, lastOffset = 0;
    std::uint64_t firstPcm = 0, lastPcm = 0;
};

std::string Line(int code, const ClassCount& c) {
    char text[256];
    int n = std::snprintf(text, sizeof text, "Code %2.2X : %8.llu", code, static_cast<unsigned long long>(c.frames));
    if (c.frames == 0) return std::string(text, static_cast<std::size_t>(n)) + "\n";
    const auto first = SecondsOfPcm(c.firstPcm), last = SecondsOfPcm(c.lastPcm);
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n),
                  " , First Code Pos : %.1llu:%2.2llu:%2.2lluSec(%7.7Xh) , Last Code Pos : "
                  "%.1llu:%2.2llu:%2.2lluSec(%7.7Xh)\n",
                  static_cast<unsigned long long>(first / 3600), static_cast<unsigned long long>(first / 60 % 60),
                  static_cast<unsigned long long>(first % 60), c.firstOffset,
                  static_cast<unsigned long long>(last / 3600), static_cast<unsigned long long>(last / 60 % 60),
                  static_cast<unsigned long long>(last % 60), c.lastOffset);
    return text;
}

}  // namespace

std::string FrameStatisticsText(std::span<const std::uint8_t> frameData) {
    std::array<ClassCount, 8> classes{};
    std::uint64_t code80 = 0, pcm = 0;
    FrameWalker walk(frameData);
    while (const auto step = walk.Next()) {
        const std::uint8_t first = frameData[step->offset];
        ClassCount& c = classes[first >> 5];
        if (c.frames++ == 0) {
            c.firstOffset = step->offset;
            c.firstPcm = pcm;
        }
        c.lastOffset = step->offset;
        c.lastPcm = pcm;
        if ((first >> 4) == 0x8) ++code80;
        pcm += std::uint64_t{step->frames} * kPcmBytesPerFrame;
    }
    std::string text;
    for (int i = 0; i < 8; ++i) text += Line(i << 5, classes[i]);
    char tail[64];
    std::snprintf(tail, sizeof tail, "\n80h Code Count : %llu", static_cast<unsigned long long>(code80));
    return text + tail;
}

}  // namespace murmex::player
