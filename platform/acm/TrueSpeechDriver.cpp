/*
 * Makes the True Speech driver, which converts between True Speech frames and 16-bit mono PCM at
 * 8000 Hz. Open first checks both records with CanConvert. It returns a Decoder when the source is
 * True Speech, and an Encoder otherwise. Both convert one frame-sized block at a time through
 * their BlockDecoder or BlockEncoder base. The Decoder feeds each block to libavcodec as a packet,
 * and the Encoder hands each block to TrueSpeechEncoder. Format builds the record this driver
 * writes, and Mismatch says in words why a tag-34 record is refused.
 */
#include "TrueSpeechDriver.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "BlockCodec.h"
#include "ByteOrder.h"
#include "TrueSpeechEncoder.h"
#include "TrueSpeechFrame.h"

namespace murmex::acm {

namespace {

constexpr std::uint32_t kRate = 8000;
constexpr std::size_t kBlockBytes = truespeech::kFrameBytes;
constexpr std::size_t kBlockSamples = truespeech::kFrameSamples;
// Format writes this many extra bytes, though Mismatch needs only the first four.
constexpr std::size_t kExtraBytes = 32;
// Byte offset of the samples-a-block field; the revision sits at offset 0.
constexpr std::size_t kSamplesFieldAt = 2;
constexpr BlockShape kShape{kBlockBytes, kBlockSamples, 1};

struct ContextDelete {
    // libavcodec's free functions take the pointer's address; these wrap them so each unique_ptr
    // frees with the matching call.
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDelete {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDelete {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Frames to samples through libavcodec, one block a packet. Whatever the
// library makes of a frame, we copy out at most one block's samples of the
// format we asked for; a frame it refuses, or that gives something else,
// becomes silence, so a damaged file still keeps its length.
class Decoder final : public BlockDecoder {
public:
    Decoder() : BlockDecoder(kShape) {}

private:
    bool Start() override {
        // An earlier context is dropped first, so a failed restart leaves none rather than an old
        // one.
        context_.reset();
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_TRUESPEECH);
        if (!codec) return false;
        std::unique_ptr<AVCodecContext, ContextDelete> context(avcodec_alloc_context3(codec));
        if (!context) return false;
        // These must be in place before avcodec_open2.
        av_channel_layout_default(&context->ch_layout, 1);
        context->sample_rate = kRate;
        context->block_align = kBlockBytes;
        if (avcodec_open2(context.get(), codec, nullptr) < 0) return false;
        // Packet and frame are allocated once and kept across restarts.
        if (!packet_) packet_.reset(av_packet_alloc());
        if (!frame_) frame_.reset(av_frame_alloc());
        if (!packet_ || !frame_) return false;
        // The context is kept only once every step has succeeded.
        context_ = std::move(context);
        return true;
    }

    // Only whole frames: part of a frame holds no subframe of its own.
    std::size_t DecodeBlock(std::span<const std::uint8_t> block, std::span<std::int16_t> out) override {
        // A short block gives no samples.
        if (block.size() < kBlockBytes) return 0;
        // Silence goes in first, so every return below yields a full block even when nothing is
        // copied.
        std::fill(out.begin(), out.begin() + kBlockSamples, 0);
        // The library may read a little past a packet's end; the padding
        // it asks for is there and zero.
        std::copy(block.begin(), block.begin() + kBlockBytes, input_.begin());
        // Clears what the packet held from the last call before pointing it at input_.
        av_packet_unref(packet_.get());
        packet_->data = input_.data();
        packet_->size = static_cast<int>(kBlockBytes);
        if (avcodec_send_packet(context_.get(), packet_.get()) < 0) return kBlockSamples;
        // Drains every frame the packet yields. Each one is copied from the start of out, so the
        // last accepted frame's samples stand.
        while (avcodec_receive_frame(context_.get(), frame_.get()) == 0) {
            if (frame_->format == AV_SAMPLE_FMT_S16 && frame_->ch_layout.nb_channels == 1 && frame_->data[0]) {
                // A negative count reads as 0, and more than one block is cut to one.
                const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(frame_->nb_samples, 0)), kBlockSamples);
                std::memcpy(out.data(), frame_->data[0], n * sizeof(std::int16_t));
            }
            av_frame_unref(frame_.get());
        }
        return kBlockSamples;
    }

    std::unique_ptr<AVCodecContext, ContextDelete> context_;
    std::unique_ptr<AVPacket, PacketDelete> packet_;
    std::unique_ptr<AVFrame, FrameDelete> frame_;
    std::array<std::uint8_t, kBlockBytes + AV_INPUT_BUFFER_PADDING_SIZE> input_{};
};

class Encoder final : public BlockEncoder {
public:
    Encoder() : BlockEncoder(kShape) {}

private:
    bool Start() override {
        // Every Start begins from a fresh encoder state.
        encoder_ = TrueSpeechEncoder();
        return true;
    }

    void EncodeBlock(std::span<const std::int16_t> in, std::span<std::uint8_t> block) override {
        // The input span must hold at least one frame's samples.
        const auto frame = encoder_.Encode(in.first<kBlockSamples>());
        std::copy(frame.begin(), frame.end(), block.begin());
    }

    TrueSpeechEncoder encoder_;
};

}  // namespace

// The second format is the PCM side: 16 bits, mono, 8000 Hz.
TrueSpeechDriver::TrueSpeechDriver() : Driver("True Speech", {Format(), WaveFormat::Pcm(kRate, 16, 1)}) {}

WaveFormat TrueSpeechDriver::Format() {
    WaveFormat f;
    f.formatTag = WAVE_FORMAT_DSPGROUP_TRUESPEECH;
    f.channels = 1;
    f.samplesPerSec = kRate;
    f.avgBytesPerSec = 1067;  // 32 bytes a 30 ms, as the format's files state it
    f.blockAlign = kBlockBytes;
    f.bitsPerSample = 1;
    f.extra.assign(kExtraBytes, 0);
    // Revision 1 at offset 0 and samples a block at offset 2, both little-endian; the rest stays
    // zero.
    WriteLE16(f.extra, 0, 1);
    WriteLE16(f.extra, kSamplesFieldAt, kBlockSamples);
    return f;
}

bool TrueSpeechDriver::IsTrueSpeech(const WaveFormat& f) {
    // Mismatch is empty for other tags too, so the tag is tested here as well.
    return f.formatTag == WAVE_FORMAT_DSPGROUP_TRUESPEECH && Mismatch(f).empty();
}

std::string TrueSpeechDriver::Mismatch(const WaveFormat& f) {
    if (f.formatTag != WAVE_FORMAT_DSPGROUP_TRUESPEECH) return {};
    const auto n = [](auto v) { return std::to_string(v); };
    if (f.channels != 1) return n(f.channels) + " channels; True Speech has 1";
    if (f.samplesPerSec != kRate) return n(f.samplesPerSec) + " Hz; True Speech has " + n(kRate);
    if (f.blockAlign != kBlockBytes)
        return "a block alignment of " + n(f.blockAlign) + " bytes; True Speech frames are " + n(kBlockBytes);
    // Only four extra bytes are required: a record with 4 extra bytes and the right samples field
    // passes.
    if (f.extra.size() < kSamplesFieldAt + 2)
        return n(f.extra.size()) + " extra bytes in its format record; True Speech needs " + n(kExtraBytes) +
               ", giving " + n(kBlockSamples) + " samples a block";
    if (ReadLE16(f.extra, kSamplesFieldAt) != kBlockSamples)
        return n(ReadLE16(f.extra, kSamplesFieldAt)) + " samples a block in its format record; True Speech has " +
               n(kBlockSamples);
    return {};
}

bool TrueSpeechDriver::CanConvert(const WaveFormat& source, const WaveFormat& destination) const {
    // One side must be True Speech and the other 16-bit mono PCM at 8000 Hz, in either direction.
    return (IsTrueSpeech(source) && IsPcm16(destination, 1, kRate)) ||
           (IsPcm16(source, 1, kRate) && IsTrueSpeech(destination));
}

std::unique_ptr<Converter> TrueSpeechDriver::Open(const WaveFormat& source, const WaveFormat& destination) const {
    if (!CanConvert(source, destination)) return nullptr;
    // After CanConvert, a source that is not True Speech means the destination is.
    if (IsTrueSpeech(source)) return std::make_unique<Decoder>();
    return std::make_unique<Encoder>();
}

}  // namespace murmex::acm
