// Fuzzes the MXD decoding routine that conversion and playback share: the
// frame data decoded a piece at a time, with a piece size the input picks,
// must give exactly the blocks the frame walk counts, whole blocks only,
// with the cursor inside the data.
//
// Input: one byte for the piece size in blocks, then MXD frame data.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MxdDecoding.h"
#include "MxdFile.h"

extern "C" void vInitDecoder();
extern "C" void vDecode(short* out160, const unsigned char* frame);

namespace murmex {
namespace {

// Enough for long silence runs while keeping each input to milliseconds.
constexpr std::uint64_t kMaxBlocks = 8192;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

}  // namespace
}  // namespace murmex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace murmex;
    if (size < 1) return 0;
    const std::size_t blocksPerPiece = 1 + data[0] % 64;
    const std::span<const std::uint8_t> frames(data + 1, size - 1);
    const std::uint64_t expected = DurationSamples(frames) / kSamplesPerFrame;
    // A piece with room that is not a whole block: the tail must stay unused.
    std::vector<std::uint8_t> piece(blocksPerPiece * kPcmBytesPerFrame + data[0] % 7);
    const FrameDecoder decoder{vInitDecoder, vDecode};
    MxdCursor at;
    std::uint64_t blocks = 0;
    while (at.offset < frames.size() && blocks < kMaxBlocks) {
        const std::size_t bytes = DecodeMxdFrames(decoder, frames, at, piece);
        if (bytes == 0 || bytes % kPcmBytesPerFrame != 0 || bytes > blocksPerPiece * kPcmBytesPerFrame)
            Broken("a piece of other than whole blocks");
        if (at.offset > frames.size()) Broken("cursor beyond the data");
        blocks += bytes / kPcmBytesPerFrame;
    }
    if (at.offset >= frames.size() && blocks != expected) Broken("decoded length differs from the frame walk");
    if (blocks > expected) Broken("more blocks than the frame walk counts");
    return 0;
}

namespace {

void WriteSeeds(const std::string& folder) {
    using namespace murmex;
    // Runs of every kind, frames of every class, a cut SP frame and a cut run.
    std::vector<std::uint8_t> mixed = {3, 0xE0, 0x00, 0xE1, 0x00, 0xE0, 0x10};
    mixed.insert(mixed.end(), 11, 0x10);
    mixed.insert(mixed.end(), 18, 0x4A);
    mixed.insert(mixed.end(), {0xC3, 0x01, 0x02, 0x03});
    mixed.insert(mixed.end(), 24, 0x80);
    mixed.insert(mixed.end(), {0x80, 1, 2, 3});
    fuzz::WriteSeed(folder, "mixed", mixed);
    fuzz::WriteSeed(folder, "cut-run", {1, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE2});
    fuzz::WriteSeed(folder, "erased", std::vector<std::uint8_t>(9, 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(WriteSeeds); }
