/*
 * Decodes MXD frame data into little-endian 16-bit PCM, one 320-byte block per ordinary frame and
 * one block per silent block of a run. It resumes from the caller's MxdCursor, so repeated calls
 * with a small buffer carry on where the last one stopped. Each block goes through the frame
 * decoder and is then scaled by the gain.
 */
#include "MxdDecoding.h"

#include <algorithm>
#include <array>

#include "ByteOrder.h"

namespace murmex {

namespace {

void DecodeBlock(const FrameDecoder& decoder, const std::uint8_t* frame, std::span<std::uint8_t> block,
                 std::uint32_t gain) {
    std::array<std::int16_t, kSamplesPerFrame> samples{};
    decoder.decode(samples.data(), frame);
    for (std::size_t i = 0; i < samples.size(); ++i) WriteLE16(block, 2 * i, static_cast<std::uint16_t>(samples[i]));
    ScaleSamples(block, gain);
}

}  // namespace

std::size_t DecodeMxdFrames(const FrameDecoder& decoder, std::span<const std::uint8_t> frameData, MxdCursor& at,
                            std::span<std::uint8_t> pcm, std::uint32_t gain) {
    // The decoder is reset only at the very start, so its state carries across pieces and a stream
    // decoded in several calls sounds like one decoded at once.
    if (at.AtStart()) decoder.reset();
    std::size_t written = 0;
    // Every pass writes one block or moves past one frame, so the loop ends
    // with the room or the data.
    while (at.offset < frameData.size() && pcm.size() - written >= kPcmBytesPerFrame) {
        const std::span<const std::uint8_t> rest = frameData.subspan(at.offset);
        // The length is clamped to the bytes left; the zero-filled frame array supplies the
        // missing tail of a cut frame.
        const std::size_t length = std::min(codec::FrameLength(rest[0]), rest.size());
        std::array<std::uint8_t, kLargestFrame> frame{};
        std::copy_n(rest.begin(), length, frame.begin());
        const std::span<std::uint8_t> block = pcm.subspan(written, kPcmBytesPerFrame);
        written += kPcmBytesPerFrame;
        if (codec::IsSilenceRun(frame[0])) {
            DecodeBlock(decoder, codec::kSilenceFrame, block, gain);
            // The offset stays on a silence run until all its blocks are given, so the next call
            // continues the run.
            if (++at.runBlocksDone < codec::SilenceRunBlocks(frame[0], frame[1])) continue;
        } else {
            DecodeBlock(decoder, frame.data(), block, gain);
        }
        at.offset += static_cast<std::uint32_t>(length);
        at.runBlocksDone = 0;
    }
    return written;
}

}  // namespace murmex
