#include "FrameStream.h"

#include <algorithm>
#include <array>
#include <limits>
#include <cstdlib>
#include <mutex>
#include <string>

#include <unistd.h>

#include "ByteOrder.h"
#include "CodecLibrary.h"
#include "FrameWalk.h"
#include "ProgramDirectory.h"

namespace murmex::legacy {

namespace {

// The decoder library keeps one decoder state per process.
std::mutex& DecoderMutex() {
    static std::mutex mutex;
    return mutex;
}

// A frame the decoder may read whole: the stream's bytes, or for a frame
// cut by the end of the data, those bytes followed by zeros.
std::array<std::uint8_t, codec::kMaxFrameBytes> WholeFrame(std::span<const std::uint8_t> raw, const FrameStep& step) {
    std::array<std::uint8_t, codec::kMaxFrameBytes> frame{};
    std::copy_n(raw.begin() + step.offset, step.length, frame.begin());
    return frame;
}

class BlockWriter {
public:
    BlockWriter(const FrameDecoder& decoder, std::span<std::uint8_t> pcm) : decoder_(decoder), pcm_(pcm) {}
    bool HasRoom() const { return pcm_.size() - written_ >= kFramePcmBytes; }
    std::uint32_t Written() const { return static_cast<std::uint32_t>(written_); }

    void Decode(const std::uint8_t* frame) {
        std::array<std::int16_t, codec::kBlockSamples> samples{};
        decoder_.decode(samples.data(), frame);
        for (std::size_t i = 0; i < samples.size(); ++i)
            WriteLE16(pcm_, written_ + 2 * i, static_cast<std::uint16_t>(samples[i]));
        written_ += kFramePcmBytes;
    }

private:
    const FrameDecoder& decoder_;
    std::span<std::uint8_t> pcm_;
    std::size_t written_ = 0;
};

void FillOutputRecord(WAVEFORMATEX& format) {
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 7200;
    format.nAvgBytesPerSec = 14400;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    format.cbSize = 2;
}

// The frame decoder beside this library, for callers from outside the
// suite's program directory (python, another program); where the suite's
// programs look (MURMEX_PROGRAM_DIR, their own folder) otherwise.
std::string FrameDecoderName() {
    if (const char* dir = std::getenv("MURMEX_PROGRAM_DIR"); dir == nullptr || *dir == '\0') {
        const std::string beside =
            platform::ModuleDirectory(reinterpret_cast<const void*>(&FrameDecoderName)) + kFrameDecoderLibraryName;
        if (::access(beside.c_str(), F_OK) == 0) return beside;
    }
    return kFrameDecoderLibraryName;
}

}  // namespace

FrameDecodeResult DecodeRawFrames(std::span<const std::uint8_t> raw, WAVEFORMATEX* format,
                                  std::span<std::uint8_t> pcm, std::uint32_t& pcmLength) {
    pcmLength = 0;
    std::lock_guard lock(DecoderMutex());
    const CodecLibrary library = CodecLibrary::DecoderOnly(FrameDecoderName());
    if (!library.Loaded()) return kRawCut;
    const FrameDecoder decoder = library.Decoder();
    BlockWriter out(decoder, pcm);
    // The silent frame padded like any other, so the decoder may read a whole frame.
    std::array<std::uint8_t, codec::kMaxFrameBytes> silence{};
    std::copy(std::begin(codec::kSilenceFrame), std::end(codec::kSilenceFrame), silence.begin());

    FrameWalker walk(raw);
    std::size_t consumed = 0;
    bool cut = false;
    // Each pass moves past one frame; the walk ends with the data.
    while (out.HasRoom()) {
        const auto step = walk.Next();
        if (!step) break;
        if (step->silenceRun) {
            for (std::uint32_t j = 0; j < step->frames && out.HasRoom(); ++j) out.Decode(silence.data());
        } else {
            out.Decode(WholeFrame(raw, *step).data());
        }
        consumed = std::size_t{step->offset} + step->length;
        cut = step->cut;
    }
    if (format) FillOutputRecord(*format);
    pcmLength = out.Written();
    if (cut) return kRawCut;
    return consumed < raw.size() ? kRawLeftOver : kRawUsedExactly;
}

std::uint32_t RawPcmLength(std::span<const std::uint8_t> raw) {
    std::uint64_t total = 0;
    FrameWalker walk(raw);
    while (const auto step = walk.Next()) total += std::uint64_t{step->frames} * kFramePcmBytes;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}

std::int32_t RawBytesForPcm(std::span<const std::uint8_t> raw, std::uint32_t wantedPcm, std::uint32_t& rawCovered) {
    std::int64_t walked = 0;
    std::uint32_t covered = 0;
    FrameWalker walk(raw);
    while (walked < wantedPcm) {
        const auto step = walk.Next();
        if (!step) break;
        walked += std::int64_t{step->frames} * kFramePcmBytes;
        covered = step->offset + step->length;
    }
    rawCovered = covered;
    const std::int64_t difference = walked - wantedPcm;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(difference, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace murmex::legacy
