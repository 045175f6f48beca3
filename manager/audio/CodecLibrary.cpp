/*
 * Loads the codec module and binds its entry points; Encode then checks each frame against the
 * length its first byte's class gives.
 */
#include "CodecLibrary.h"

namespace murmex {

CodecLibrary::CodecLibrary(const std::string& name) : module_(platform::Module::Load(name)) {
    if (!module_) return;
    auto* initDecoder = module_.Function<codec::InitDecoderFn>(codec::kInitDecoderName);
    auto* initEncoder = module_.Function<codec::InitEncoderFn>(codec::kInitEncoderName);
    auto* decode = module_.Function<codec::DecodeFn>(codec::kDecodeName);
    auto* encode = module_.Function<codec::EncodeFn>(codec::kEncodeName);
    // The initialisers run and the pointers are stored only when all four were found, so Loaded()
    // stays false on any miss.
    if (!initDecoder || !initEncoder || !decode || !encode) return;
    initDecoder();
    initEncoder();
    initDecoder_ = initDecoder;
    decode_ = decode;
    encode_ = encode;
}

int CodecLibrary::Encode(std::span<const std::int16_t, 160> samples, std::span<std::uint8_t, 24> frame, int mode) {
    const int length = encode_(samples.data(), frame.data(), mode, 0);
    return length > 0 && static_cast<std::size_t>(length) == codec::FrameLength(frame[0]) ? length : 0;
}

}  // namespace murmex
