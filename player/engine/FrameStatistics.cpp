#include "FrameStatistics.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "MxdFile.h"
#include "PlayerTimes.h"

namespace murmex::player {

namespace {

struct ClassCount {
    std::uint64_t frames = 0;
    std::uint32_t firstOffset = 0, lastOffset = 0;
    std::uint64_t firstPcm = 0, lastPcm = 0;
};

// Formats that do not take the English conversions fall back to English:
// a wrong format would read arguments that are not there.
const std::string& Checked(const std::string& format, const std::string& english) {
    return SameConversions(format, english) ? format : english;
}

// snprintf into a string, however long the (translated) format makes it.
template <class... Args>
std::string Printf(const std::string& format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), args...);
    text.pop_back();
    return text;
}

std::string Line(int code, const ClassCount& c, const StatisticsFormats& formats, const StatisticsFormats& english) {
    std::string text = Printf(Checked(formats.count, english.count), code, static_cast<unsigned long long>(c.frames));
    if (c.frames == 0) return text + "\n";
    const auto first = SecondsOfPcm(c.firstPcm), last = SecondsOfPcm(c.lastPcm);
    return text + Printf(Checked(formats.positions, english.positions),
                         static_cast<unsigned long long>(first / 3600),
                         static_cast<unsigned long long>(first / 60 % 60),
                         static_cast<unsigned long long>(first % 60), c.firstOffset,
                         static_cast<unsigned long long>(last / 3600), static_cast<unsigned long long>(last / 60 % 60),
                         static_cast<unsigned long long>(last % 60), c.lastOffset);
}

// The conversions of a format: each from its '%' through flags, width,
// precision and length to the character that ends it, whatever that is.
std::vector<std::string_view> Conversions(std::string_view text) {
    std::vector<std::string_view> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        std::size_t j = i + 1;
        auto skip = [&](std::string_view set) {
            while (j < text.size() && set.find(text[j]) != std::string_view::npos) ++j;
        };
        skip("-+ #0'");
        skip("0123456789*");
        if (j < text.size() && text[j] == '.') {
            ++j;
            skip("0123456789*");
        }
        skip("hlLqjzt");
        if (j == i + 1 && j < text.size() && text[j] == '%') {  // "%%" prints a '%'
            i = j;
            continue;
        }
        found.push_back(text.substr(i, std::min(j + 1, text.size()) - i));
        i = j;
    }
    return found;
}

}  // namespace

bool SameConversions(std::string_view a, std::string_view b) { return Conversions(a) == Conversions(b); }

std::string FrameStatisticsText(std::span<const std::uint8_t> frameData, const StatisticsFormats& formats) {
    const StatisticsFormats english;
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
    for (int i = 0; i < 8; ++i) text += Line(i << 5, classes[i], formats, english);
    return text + Printf(Checked(formats.tail, english.tail), static_cast<unsigned long long>(code80));
}

}  // namespace murmex::player
