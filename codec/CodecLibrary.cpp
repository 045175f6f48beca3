/*
 * Loads the codec module and looks up its entry points. Only after every needed one is found and
 * the init calls have run are they stored in the members. A failed lookup therefore leaves all
 * three null and Loaded() false. Encode accepts the codec's answer only when it matches the length
 * that the frame's first byte implies.
 */
#include "CodecLibrary.h"

namespace murmex {

CodecLibrary::CodecLibrary(const std::string& name) : CodecLibrary(name, false) {}

CodecLibrary CodecLibrary::DecoderOnly(const std::string& name) { return CodecLibrary(name, true); }

CodecLibrary::CodecLibrary(const std::string& name, bool decoderOnly)
    : module_(platform::Module::Load(name)), decoderOnly_(decoderOnly) {
    if (!module_) return;
    auto* initDecoder = module_.Function<codec::InitDecoderFn>(codec::kInitDecoderName);
    auto* decode = module_.Function<codec::DecodeFn>(codec::kDecodeName);
    if (!initDecoder || !decode) return;
    codec::InitEncoderFn* initEncoder = nullptr;
    codec::EncodeFn* encode = nullptr;
    if (!decoderOnly) {
        initEncoder = module_.Function<codec::InitEncoderFn>(codec::kInitEncoderName);
        encode = module_.Function<codec::EncodeFn>(codec::kEncodeName);
        if (!initEncoder || !encode) return;
    }
    initDecoder();
    if (initEncoder) initEncoder();
    initDecoder_ = initDecoder;
    decode_ = decode;
    encode_ = encode;
}

int CodecLibrary::Encode(std::span<const std::int16_t, 160> samples, std::span<std::uint8_t, 24> frame, int mode) {
    if (!encode_) return 0;
    const int length = encode_(samples.data(), frame.data(), mode, 0);
    // A zero or negative answer, or one that differs from FrameLength(frame[0]), gives 0.
    return length > 0 && static_cast<std::size_t>(length) == codec::FrameLength(frame[0]) ? length : 0;
}

}  // namespace murmex
