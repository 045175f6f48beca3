// Waveform levels: the block summary gives, column for column, what a plain
// scan of every frame gives (sizes around the picture width and the block
// edges, 8-bit mono and 16-bit stereo, after edits anywhere); the column
// maps and the column of a position, the end included.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ColumnMap.h"
#include "WaveSummary.h"
#include "FormatTags.h"

namespace murmex::editor {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWidth = 404;
constexpr std::uint32_t kBlock = WaveSummary::kBlockFrames;

// Every frame's level computed on its own: the mean of the channels, 16-bit
// samples offset to unsigned and cut to their high byte.
std::vector<LevelPair> PlainScan(const Bytes& sound, const WAVEFORMATEX& f, const std::vector<std::int32_t>& columns) {
    const std::size_t frameBytes = f.nBlockAlign, frames = sound.size() / frameBytes;
    auto level = [&](std::size_t frame) {
        long sum = 0;
        for (int c = 0; c < f.nChannels; ++c) {
            const std::uint8_t* s = &sound[frame * frameBytes + c * (f.wBitsPerSample / 8)];
            sum += f.wBitsPerSample == 8 ? s[0] : static_cast<std::int16_t>(s[0] | s[1] << 8) + 32768;
        }
        const long mean = sum / f.nChannels;
        return static_cast<std::uint8_t>(f.wBitsPerSample == 8 ? mean : mean / 256);
    };
    std::vector<LevelPair> pairs;
    if (frames == 0) return pairs;
    for (std::size_t x = 0; x + 1 < columns.size(); ++x) {
        std::size_t first = std::min<std::size_t>(columns[x] / frameBytes, frames - 1);
        std::size_t end = std::clamp<std::size_t>(columns[x + 1] / frameBytes, first + 1, frames);
        LevelPair p{255, 0};
        for (std::size_t i = first; i < end; ++i) {
            p.low = std::min(p.low, level(i));
            p.high = std::max(p.high, level(i));
        }
        pairs.push_back(p);
    }
    return pairs;
}

Bytes Noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::vector<LevelPair> Summarised(const WaveSummary& summary, const Bytes& sound, const WAVEFORMATEX& f) {
    const auto columns = MainColumnMap(kWidth, static_cast<std::int32_t>(sound.size()), f.nBlockAlign);
    return summary.Columns(sound, columns);
}

std::vector<LevelPair> Scanned(const Bytes& sound, const WAVEFORMATEX& f) {
    return PlainScan(sound, f, MainColumnMap(kWidth, static_cast<std::int32_t>(sound.size()), f.nBlockAlign));
}

const WAVEFORMATEX kMono8{kTagPcm, 1, 8000, 8000, 1, 8, 0};
const WAVEFORMATEX kStereo16{kTagPcm, 2, 44100, 176400, 4, 16, 0};

TEST(WaveSummary, EqualsPlainScanAroundWidthAndBlockEdges) {
    for (const WAVEFORMATEX& f : {kMono8, kStereo16}) {
        for (std::size_t frames : {0u, 1u, 2u, 403u, 404u, 405u, kBlock - 1, kBlock, kBlock + 1, kBlock * kWidth - 1,
                                   kBlock * kWidth + 3, 3'000'001u}) {
            const Bytes sound = Noise(frames * f.nBlockAlign, static_cast<unsigned>(frames));
            WaveSummary summary;
            summary.Build(SampleLayout::Of(f), sound);
            const auto pairs = Summarised(summary, sound, f);
            EXPECT_EQ(pairs.size(), frames == 0 ? 0u : std::size_t{kWidth}) << frames;
            EXPECT_EQ(pairs, Scanned(sound, f)) << frames << " frames of " << f.wBitsPerSample << "-bit";
        }
    }
}

TEST(WaveSummary, EqualsPlainScanAfterEdits) {
    constexpr std::size_t kToEnd = ~std::size_t{0};
    struct Edit {
        std::size_t at, remove, insert;  // in frames
    };
    for (const WAVEFORMATEX& f : {kMono8, kStereo16}) {
        Bytes sound = Noise(600'000 * f.nBlockAlign / 4 * 4, 7);
        WaveSummary summary;
        summary.Build(SampleLayout::Of(f), sound);
        // Cut in the middle, paste at the very start, delete up to the end,
        // replace inside one block, delete everything, then paste into nothing.
        for (Edit e : {Edit{100'000, 77'777, 0}, Edit{0, 0, 300'001}, Edit{200'000, kToEnd, 0}, Edit{1000, 10, 30},
                       Edit{0, kToEnd, 0}, Edit{0, 0, 5000}}) {
            const std::size_t frameBytes = f.nBlockAlign;
            const std::size_t at = std::min(e.at * frameBytes, sound.size());
            const std::size_t remove = e.remove == kToEnd ? sound.size() - at : e.remove * frameBytes;
            const Bytes inserted = Noise(e.insert * frameBytes, static_cast<unsigned>(e.insert));
            sound.erase(sound.begin() + static_cast<std::ptrdiff_t>(at),
                        sound.begin() + static_cast<std::ptrdiff_t>(at + remove));
            sound.insert(sound.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
            summary.Update(sound, at);
            EXPECT_EQ(Summarised(summary, sound, f), Scanned(sound, f)) << "edit at " << e.at;
        }
    }
}

TEST(WaveSummary, LevelsOfKnownSamples) {
    // 16-bit stereo: full scale both ways, and the mix of opposite channels.
    const Bytes sound = {0x00, 0x80, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F};
    WaveSummary summary;
    summary.Build(SampleLayout::Of(kStereo16), sound);
    const std::vector<std::int32_t> columns = {0, 4, 8, 12};
    EXPECT_EQ(summary.Columns(sound, columns), (std::vector<LevelPair>{{0, 0}, {255, 255}, {127, 127}}));
}

TEST(WaveSummary, CompressedSoundDrawsByTheByteRule) {
    // Tag 34: each column takes the byte at its offset and at the previous column's.
    const WAVEFORMATEX ts{kTagTrueSpeech, 1, 8000, 1067, 32, 1, 0};
    const Bytes sound = {10, 200, 30, 40};
    WaveSummary summary;
    summary.Build(SampleLayout::Of(ts), sound);
    const std::vector<std::int32_t> columns = {0, 1, 3, 4};
    EXPECT_EQ(summary.Columns(sound, columns), (std::vector<LevelPair>{{10, 10}, {10, 200}, {40, 200}}));
}

TEST(ColumnMap, MapsAndColumnsOfPositions) {
    // Block alignment 2: offsets to the nearest even number, at most the size.
    const auto map = MainColumnMap(4, 9, 2);
    EXPECT_EQ(map, (std::vector<std::int32_t>{0, 4, 6, 9, 9}));
    EXPECT_EQ(ClipColumnMap(4, 7), (std::vector<std::int32_t>{0, 2, 5, 7, 7}));
    struct Case {
        std::int64_t position;
        int column;
    };
    for (Case c : {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{5, 1}, Case{8, 2}, Case{9, 4}, Case{-1, 0}})
        EXPECT_EQ(FindPosX(map, c.position), c.column) << c.position;
    // A caret at the end of a long sound sits at the right edge, not at 0.
    const auto wide = MainColumnMap(kWidth, 240000, 1);
    EXPECT_EQ(FindPosX(wide, 240000), kWidth);
    EXPECT_EQ(FindPosX(wide, 239999), kWidth - 2);  // column W - 1 already shows the end
    EXPECT_EQ(wide.back(), 240000);
}

}  // namespace
}  // namespace murmex::editor
