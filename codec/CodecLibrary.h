// The speech codec library as the programs bind it: "trc.dll" loaded by
// name from the program directory and its entry points looked up; or, for
// the frame decoder "dsp_trc.dll", only the decoding pair.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Module.h"
#include "TrcCodec.h"

namespace murmex {

inline constexpr const char* kCodecLibraryName = "trc.dll";
inline constexpr const char* kFrameDecoderLibraryName = "dsp_trc.dll";

using codec::kModeLp;
using codec::kModeSp;

// The decoding half of the codec: the reset of its state and one frame to
// 160 samples.
struct FrameDecoder {
    codec::InitDecoderFn* reset = nullptr;
    codec::DecodeFn* decode = nullptr;
};

class CodecLibrary {
public:
    // Loads the library and calls vInitDecoder then vInitEncoder; on failure
    // Loaded() is false and nothing else works.
    explicit CodecLibrary(const std::string& name = kCodecLibraryName);
    // Only vInitDecoder and vDecode, called once to reset: for a library that
    // decodes and need not encode. Encode() is not there (CanEncode() false).
    static CodecLibrary DecoderOnly(const std::string& name = kFrameDecoderLibraryName);

    bool Loaded() const { return decode_ != nullptr && (encode_ != nullptr || decoderOnly_); }
    bool CanEncode() const { return encode_ != nullptr; }

    // One block of 160 samples (already divided by 4) into one frame;
    // returns the frame's length, or 0 when the codec's answer is not the
    // length that the frame's class gives: such a frame cannot be stored.
    int Encode(std::span<const std::int16_t, 160> samples, std::span<std::uint8_t, 24> frame, int mode);
    // The decoding half, for DecodeMxdFrames.
    FrameDecoder Decoder() const { return {initDecoder_, decode_}; }

private:
    CodecLibrary(const std::string& name, bool decoderOnly);

    platform::Module module_;
    bool decoderOnly_ = false;
    codec::InitDecoderFn* initDecoder_ = nullptr;
    codec::DecodeFn* decode_ = nullptr;
    codec::EncodeFn* encode_ = nullptr;
};

}  // namespace murmex
