// The Convert family's C wrappers.
#include <span>

#include "AcmConversions.h"
#include "ConvertCalls.h"
#include "FrameStream.h"
#include "VexResult.h"
#include "WaveFormat.h"
#include "vexdll.h"

using namespace murmex::legacy;

namespace {

// A null pointer gives an empty span whatever length is passed, so the frame walks never read
// through it.
std::span<const std::uint8_t> RawSpan(const void* raw, std::uint32_t length) {
    return {static_cast<const std::uint8_t*>(raw), raw ? length : 0u};
}

}  // namespace

extern "C" {

uint32_t find_driver(uint16_t tag) { return FindDriverFor(tag); }

// The tag argument is ignored: the size depends on the driver alone.
uint32_t get_format_size(uint32_t driver, uint16_t) { return DriverFormatSize(driver); }

uint16_t get_driver_format(uint32_t driver, uint16_t tag, WAVEFORMATEX* format) {
    // GuardedCall turns a failed allocation into 16 instead of letting the exception cross the C
    // boundary.
    return GuardedCall([&] { return GetDriverFormat(driver, tag, format); });
}

// Expands to one C function for each name; each passes its seven arguments and a fixed direction
// to ConvertBuffer under the allocation guard.
#define VEX_CONVERT_EXPORT(name, direction)                                                                        \
    uint16_t name(const WAVEFORMATEX* sourceFormat, const void* source, uint32_t sourceLength,                     \
                  WAVEFORMATEX* targetFormat, void* target, uint32_t targetCapacity, uint32_t* targetLength) {    \
        return GuardedCall([&] {                                                                                   \
            return ConvertBuffer(direction, sourceFormat, source, sourceLength, targetFormat, target,              \
                                 targetCapacity, targetLength);                                                    \
        });                                                                                                        \
    }
// Two names share each of the first two directions, so convertPCM_to_ACM and convertPCM_to_mem
// behave alike, as do convertACM_to_PCM and convertGSM_to_mem.
VEX_CONVERT_EXPORT(convertPCM_to_ACM, ConvertDirection::ToCompressed)
VEX_CONVERT_EXPORT(convertPCM_to_mem, ConvertDirection::ToCompressed)
VEX_CONVERT_EXPORT(convertACM_to_PCM, ConvertDirection::ToPcm)
VEX_CONVERT_EXPORT(convertGSM_to_mem, ConvertDirection::ToPcm)
VEX_CONVERT_EXPORT(convertPCM_to_PCM, ConvertDirection::PcmShape)
#undef VEX_CONVERT_EXPORT

uint16_t convertPCMfile_to_file(const char* sourcePath, const char* targetPath, uint16_t targetTag) {
    return GuardedCall([&] { return ConvertFile(sourcePath, targetPath, targetTag); });
}

uint16_t wave_INFO(const char* path, uint32_t* formatLength, uint32_t* dataLength) {
    return GuardedCall([&] { return WaveInfo(path, formatLength, dataLength); });
}

uint16_t wave_read(const char* path, WAVEFORMATEX* format, void* data, uint32_t* capacity) {
    return GuardedCall([&] { return WaveRead(path, format, data, capacity); });
}

uint16_t wave_write(const char* path, const WAVEFORMATEX* format, const void* data, uint32_t length) {
    return GuardedCall([&] { return WaveWrite(path, format, data, length); });
}

int32_t convertDSP_RAW_to_PCM(const void* raw, uint32_t rawLength, WAVEFORMATEX* format, void* pcm,
                              uint32_t pcmCapacity, uint32_t* pcmLength) {
    // Decoding into a local length lets the caller pass a null pcmLength.
    uint32_t length = 0;
    // A null pcm gives an empty room: with the decoder loaded, no frame is decoded and a non-empty
    // raw stream reports kRawLeftOver.
    const std::span<std::uint8_t> room(static_cast<std::uint8_t*>(pcm), pcm ? pcmCapacity : 0u);
    const int32_t result = DecodeRawFrames(RawSpan(raw, rawLength), format, room, length);
    if (pcmLength) *pcmLength = length;
    return result;
}

int32_t convertDSP_RAW_to_PCM_Size(const void* raw, uint32_t rawLength, uint32_t* pcmLength) {
    const uint32_t length = RawPcmLength(RawSpan(raw, rawLength));
    if (pcmLength) *pcmLength = length;
    // Returns 0 on every call; the answer is the length itself, capped at 2^32 - 1.
    return 0;
}

int32_t convertPCM_Size_to_DSP_RAW(const void* raw, uint32_t rawLength, uint32_t wantedPcmLength,
                                   uint32_t* rawCovered) {
    uint32_t covered = 0;
    // The result is negative when the stream decodes to less than wanted: two single-frame steps
    // and a wanted 1000 bytes give 640 - 1000 = -360.
    const int32_t overshoot = RawBytesForPcm(RawSpan(raw, rawLength), wantedPcmLength, covered);
    if (rawCovered) *rawCovered = covered;
    return overshoot;
}

uint16_t get_vex_err_string(char* text, uint16_t textLength, uint16_t code) {
    CopyVexResultText(text, textLength, code);
    // Returns 0 for every code, and an unknown code leaves the buffer unchanged.
    return 0;
}

}  // extern "C"
