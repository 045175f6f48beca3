#include "SpeechWavFormat.h"

#include "ByteOrder.h"

namespace murmex {

std::array<std::uint8_t, kSpeechWavFormatBytes> SpeechWavFormat() {
    std::array<std::uint8_t, kSpeechWavFormatBytes> f{};
    WriteLE16(f, 0, 0x0022);  // True Speech
    WriteLE16(f, 2, 1);       // mono
    WriteLE32(f, 4, 8000);
    WriteLE32(f, 8, 1067);    // bytes a second: 32 every 30 ms
    WriteLE16(f, 12, 32);     // one frame
    WriteLE16(f, 14, 1);
    WriteLE16(f, 16, 32);     // extra bytes
    WriteLE16(f, 18, 1);
    WriteLE16(f, 20, 240);    // samples a frame
    return f;
}

}  // namespace murmex
