// Decoding MXD frame data into the 16-bit PCM of the voice path, a piece at
// a time into a bounded buffer, from wherever the caller stands in the
// stream. The one routine the conversion and playback share, so that a cut
// frame or a silence run decodes to the same sound everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "CodecLibrary.h"
#include "MxdFile.h"
#include "TrcCodec.h"
#include "WaveFile.h"

namespace murmex {

// Where decoding stands: the offset of the next frame in the frame data and,
// when that frame is a silence run, how many of its silent blocks were
// already given, so that a run longer than the buffer goes on in the next
// piece instead of being dropped.
struct MxdCursor {
    std::uint32_t offset = 0;
    std::uint32_t runBlocksDone = 0;
    bool AtStart() const { return offset == 0 && runBlocksDone == 0; }
};

// Decodes whole blocks of 320 bytes into pcm (little-endian samples times
// the gain, saturated) until the frame data or the room runs out, moves the
// cursor past what was decoded and returns the bytes written. Decoding from
// the start of the stream resets the decoder first. A frame cut by the end
// of the data is completed with zeros (a cut silence run thus stands for
// (byte0 - 0xE0) x 16 + 1 blocks, as FrameWalker counts it).
std::size_t DecodeMxdFrames(const FrameDecoder& decoder, std::span<const std::uint8_t> frameData, MxdCursor& at,
                            std::span<std::uint8_t> pcm, std::uint32_t gain = kDecoderGain);

}  // namespace murmex
