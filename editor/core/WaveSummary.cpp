/*
 * Computes per-column lowest and highest levels for drawing. SampleLayout::Of decides from a
 * format whether frames read as PCM samples or as single bytes, FrameLevel turns one frame into a
 * 0..255 level, and WaveSummary keeps per-block pairs that Columns combines with scans at the
 * edges. Build runs once per sound and Update after each change so the blocks match the bytes
 * later passed to Columns. EachColumn turns column byte offsets into frame ranges for both Columns
 * and ScanColumns, which give the same pairs because a block's pair is the min and max of its
 * frames.
 */
#include "WaveSummary.h"
#include "FormatTags.h"

#include <algorithm>

namespace murmex::editor {

SampleLayout SampleLayout::Of(const WAVEFORMATEX& format) {
    SampleLayout layout;
    // Never zero, since it divides byte counts and offsets.
    layout.frameBytes = std::max<std::uint32_t>(format.nBlockAlign, 1);
    const bool pcm = format.wFormatTag == kTagPcm;
    const bool width = format.wBitsPerSample == 8 || format.wBitsPerSample == 16;
    const std::uint32_t sampleBytes = format.wBitsPerSample / 8u;
    // Only interleaved 8- or 16-bit PCM whose block align is channels times sample size reads as
    // samples: 16-bit stereo needs block align 4.
    if (pcm && width && format.nChannels > 0 && format.nBlockAlign == format.nChannels * sampleBytes) {
        layout.samples = true;
        layout.channels = format.nChannels;
        layout.sampleBytes = sampleBytes;
    } else {
        layout.frameBytes = 1;  // the byte rule reads single bytes
    }
    return layout;
}

std::uint8_t FrameLevel(const SampleLayout& layout, const std::uint8_t* frame) {
    // Byte rule: the byte itself is the level.
    if (!layout.samples) return frame[0];
    std::uint32_t sum = 0;
    for (std::uint32_t c = 0; c < layout.channels; ++c) {
        if (layout.sampleBytes == 1) {
            sum += frame[c];
        } else {
            const auto raw = static_cast<std::uint16_t>(frame[2 * c] | (frame[2 * c + 1] << 8));
            // Example: -32768 becomes 0, 0 becomes 32768, 32767 becomes 65535; after the mean, the
            // high byte gives 0, 128 and 255.
            sum += static_cast<std::uint16_t>(raw ^ 0x8000u);  // signed sample + 32768
        }
    }
    // Of sets samples only with channels above zero, so this divides by at least 1.
    const std::uint32_t mean = sum / layout.channels;
    return static_cast<std::uint8_t>(layout.sampleBytes == 1 ? mean : mean >> 8);
}

namespace {

void Widen(LevelPair& pair, LevelPair by) {
    pair.low = std::min(pair.low, by.low);
    pair.high = std::max(pair.high, by.high);
}

// Widens `pair` by the levels of frames [from, to).
void ScanFrames(const SampleLayout& layout, const std::uint8_t* sound, std::uint64_t from, std::uint64_t to,
                LevelPair& pair) {
    for (std::uint64_t f = from; f < to; ++f) {
        const std::uint8_t v = FrameLevel(layout, sound + f * layout.frameBytes);
        Widen(pair, {v, v});
    }
}

// The byte rule: this column's byte against the previous column's.
LevelPair ByteRulePair(std::span<const std::uint8_t> sound, std::span<const std::int32_t> columns, std::size_t x) {
    auto byteAt = [&](std::int32_t offset) {
        // Offsets at or past the end read the last byte; EachColumn has already returned on empty
        // sound.
        return sound[std::min<std::uint64_t>(static_cast<std::uint64_t>(offset), sound.size() - 1)];
    };
    // Column 0 has no previous column and pairs its byte with itself.
    const std::uint8_t a = byteAt(columns[x == 0 ? 0 : x - 1]);
    const std::uint8_t b = byteAt(columns[x]);
    return {std::min(a, b), std::max(a, b)};
}

// Calls pair(x, first, end) for each column with its frame range.
template <class Pair>
std::vector<LevelPair> EachColumn(const SampleLayout& layout, std::span<const std::uint8_t> sound,
                                  std::span<const std::int32_t> columns, Pair pair) {
    std::vector<LevelPair> pairs;
    const std::uint64_t frames = sound.size() / layout.frameBytes;
    // Fewer than two offsets bound no column.
    if (frames == 0 || columns.size() < 2) return pairs;
    pairs.reserve(columns.size() - 1);
    for (std::size_t x = 0; x + 1 < columns.size(); ++x) {
        if (!layout.samples) {
            pairs.push_back(ByteRulePair(sound, columns, x));
            continue;
        }
        // A start past the end takes the last frame, and end is kept above first and within the
        // sound: frame size 2 with offsets 0 and 10 gives frames 0 to 5, while two offsets past
        // the end both give the last frame alone.
        const std::uint64_t first = std::min<std::uint64_t>(columns[x] / layout.frameBytes, frames - 1);
        const std::uint64_t end = std::clamp<std::uint64_t>(columns[x + 1] / layout.frameBytes, first + 1, frames);
        pairs.push_back(pair(first, end));
    }
    return pairs;
}

}  // namespace

LevelPair WaveSummary::Frames(std::span<const std::uint8_t> sound, std::uint64_t first, std::uint64_t end) const {
    // Starts inverted so the first frame or block sets both ends.
    LevelPair pair{255, 0};
    auto scan = [&](std::uint64_t from, std::uint64_t to) { ScanFrames(layout_, sound.data(), from, to, pair); };
    // Only blocks lying wholly inside [first, end) come from blocks_: first 100, end 1000 uses
    // blocks 1 and 2 and scans frames 100..256 and 768..1000.
    const std::uint64_t firstWhole = (first + kBlockFrames - 1) / kBlockFrames;
    const std::uint64_t endWhole = end / kBlockFrames;
    // No whole block inside: the range is scanned directly.
    if (firstWhole >= endWhole) {
        scan(first, end);
        return pair;
    }
    scan(first, firstWhole * kBlockFrames);
    for (std::uint64_t b = firstWhole; b < endWhole; ++b) Widen(pair, blocks_[b]);
    scan(endWhole * kBlockFrames, end);
    return pair;
}

void WaveSummary::Build(SampleLayout layout, std::span<const std::uint8_t> sound) {
    layout_ = layout;
    blocks_.clear();
    Update(sound, 0);
}

void WaveSummary::Update(std::span<const std::uint8_t> sound, std::uint64_t from) {
    const std::uint64_t frames = sound.size() / layout_.frameBytes;
    const std::uint64_t count = (frames + kBlockFrames - 1) / kBlockFrames;
    // The block holding `from`, but no further than the blocks already built, so blocks added by a
    // larger sound are always computed.
    const std::uint64_t firstBlock = std::min<std::uint64_t>(from / layout_.frameBytes / kBlockFrames, blocks_.size());
    // A shorter sound drops its trailing blocks; blocks before firstBlock keep their pairs.
    blocks_.resize(count);
    for (std::uint64_t b = firstBlock; b < count; ++b) {
        LevelPair pair{255, 0};
        // The last block may hold fewer than kBlockFrames frames.
        ScanFrames(layout_, sound.data(), b * kBlockFrames, std::min(frames, (b + 1) * kBlockFrames), pair);
        blocks_[b] = pair;
    }
}

std::vector<LevelPair> WaveSummary::Columns(std::span<const std::uint8_t> sound,
                                            std::span<const std::int32_t> columns) const {
    // Under the byte rule EachColumn never calls this lambda, so the blocks are not read.
    return EachColumn(layout_, sound, columns,
                      [&](std::uint64_t first, std::uint64_t end) { return Frames(sound, first, end); });
}

std::vector<LevelPair> ScanColumns(const SampleLayout& layout, std::span<const std::uint8_t> sound,
                                   std::span<const std::int32_t> columns) {
    return EachColumn(layout, sound, columns, [&](std::uint64_t first, std::uint64_t end) {
        LevelPair pair{255, 0};
        ScanFrames(layout, sound.data(), first, end, pair);
        return pair;
    });
}

}  // namespace murmex::editor
