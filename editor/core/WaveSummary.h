// Levels for drawing a sound: per pixel column the lowest and highest level
// of the samples it shows. Levels are 0..255 (8-bit unsigned, or the high
// byte of a 16-bit signed sample + 128), channels mixed by their mean, and a
// picture of height H draws level v at y = H - v * H / 255.
//
// The summary keeps a min/max pair per block of kBlockFrames frames, built
// once when a sound is loaded and rebuilt from the first changed block after
// an edit, so computing W columns costs O(W + blocks) and never a full scan.
// Sounds whose samples are not 8- or 16-bit PCM (tag 34, other codecs) draw
// by the byte rule: per column the bytes at the previous and at this
// column's offset, taken as levels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vexdll.h"

namespace murmex::editor {

struct LevelPair {
    std::uint8_t low = 128;
    std::uint8_t high = 128;
    bool operator==(const LevelPair&) const = default;
};

// How the bytes of a format are read as levels.
struct SampleLayout {
    bool samples = false;        // false: the byte rule
    std::uint32_t frameBytes = 1;  // block alignment (at least 1)
    std::uint32_t channels = 1;
    std::uint32_t sampleBytes = 1;  // 1 or 2

    static SampleLayout Of(const WAVEFORMATEX& format);
};

class WaveSummary {
public:
    static constexpr std::uint32_t kBlockFrames = 256;

    // Summarise all of `sound` (bytes in use only).
    void Build(SampleLayout layout, std::span<const std::uint8_t> sound);
    // The sound changed from byte `from` on (its size may differ): rebuild the
    // blocks from the one holding `from`.
    void Update(std::span<const std::uint8_t> sound, std::uint64_t from);

    // One pair per column x = 0 .. columns.size() - 2: the frames from
    // columns[x] up to columns[x + 1] (at least the frame at columns[x],
    // the last frame for an offset at the end). Empty sound: no pairs.
    std::vector<LevelPair> Columns(std::span<const std::uint8_t> sound, std::span<const std::int32_t> columns) const;

    const SampleLayout& Layout() const { return layout_; }
    std::size_t Blocks() const { return blocks_.size(); }

private:
    LevelPair Frames(std::span<const std::uint8_t> sound, std::uint64_t first, std::uint64_t end) const;

    SampleLayout layout_;
    std::vector<LevelPair> blocks_;
};

// The level of one frame (channels mixed), for the summary and for checks.
std::uint8_t FrameLevel(const SampleLayout& layout, const std::uint8_t* frame);

// What WaveSummary::Columns gives, by a scan of every frame (for checks).
std::vector<LevelPair> ScanColumns(const SampleLayout& layout, std::span<const std::uint8_t> sound,
                                   std::span<const std::int32_t> columns);

}  // namespace murmex::editor
