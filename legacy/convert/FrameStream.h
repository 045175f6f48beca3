// The recorder's raw frame stream (the codec's frames without the file's
// magic): its decoded length, the raw bytes that cover a PCM length, and
// decoding it through the frame decoder library "dsp_trc.dll".
#pragma once

#include <cstdint>
#include <span>

#include "WaveFormat.h"
#include "vexdll.h"

namespace murmex::legacy {

// Bytes of PCM a frame stands for: 160 samples of 16 bits.
inline constexpr std::uint32_t kFramePcmBytes = 320;

enum FrameDecodeResult : std::int32_t {
    kRawUsedExactly = 0,
    kRawLeftOver = 1,  // the PCM buffer filled first
    kRawCut = 2,       // the last frame reached past the raw data, or no decoder
};

// Decodes whole 320-byte blocks into pcm, samples as the decoder gives
// them. A silence run that does not fit is dropped past the room; a last
// frame cut short is decoded from a copy completed with zeros. On success
// the record (when given) gets the output's 18 bytes: 16-bit mono PCM at
// 7200 Hz, extra size 2, its extra bytes untouched. Without the decoder
// library or its two entry points: kRawCut and no output.
FrameDecodeResult DecodeRawFrames(std::span<const std::uint8_t> raw, WAVEFORMATEX* format,
                                  std::span<std::uint8_t> pcm, std::uint32_t& pcmLength);

// What the whole stream decodes to, in bytes (at most 2^32 - 1).
std::uint32_t RawPcmLength(std::span<const std::uint8_t> raw);

// Walks frames until the wanted PCM length is reached or the raw data runs
// out; rawCovered gets the raw bytes walked. The PCM walked minus the
// wanted length: the overshoot (0 or more), or how much is missing (< 0).
std::int32_t RawBytesForPcm(std::span<const std::uint8_t> raw, std::uint32_t wantedPcm, std::uint32_t& rawCovered);

}  // namespace murmex::legacy
