// The speech codec library as the programs bind it: "trc.dll" loaded by
// name from the program directory and its four entry points looked up.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Module.h"
#include "MxdDecoding.h"
#include "Texts.h"

namespace murmex {

inline constexpr const char* kCodecLibraryName = "trc.dll";
// Texts by number (Texts.h): the library cannot be loaded; it gave a frame
// of the wrong length.
inline constexpr TextId kCodecNotFound{60010};
inline constexpr TextId kCodecBadFrame{60016};

inline constexpr int kModeSp = 2;
inline constexpr int kModeLp = 0;

class CodecLibrary {
public:
    // Loads the library and calls vInitDecoder then vInitEncoder; on failure
    // Loaded() is false and nothing else works.
    explicit CodecLibrary(const std::string& name = kCodecLibraryName);
    bool Loaded() const { return encode_ != nullptr; }

    // One block of 160 samples (already divided by 4) into one frame;
    // returns the frame's length, or 0 when the codec's answer is not the
    // length that the frame's class gives: such a frame cannot be stored.
    int Encode(std::span<const std::int16_t, 160> samples, std::span<std::uint8_t, 24> frame, int mode);
    // The decoding half, for DecodeMxdFrames.
    FrameDecoder Decoder() const { return {initDecoder_, decode_}; }

private:
    platform::Module module_;
    codec::InitDecoderFn* initDecoder_ = nullptr;
    codec::DecodeFn* decode_ = nullptr;
    codec::EncodeFn* encode_ = nullptr;
};

}  // namespace murmex
