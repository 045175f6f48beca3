// The conversion family's calls as callers make them: records and buffers
// in the caller's memory, checked before use, and 16-bit result codes.
// A null or soundless format record gives 4, a missing buffer or length 16,
// a missing path 8.
#pragma once

#include <cstdint>

#include "WaveFormat.h"
#include "vexdll.h"

namespace murmex::legacy {

// Fills the record with the driver's first format of the tag and clears
// the rest of the driver's largest record size: 0, or 5 (record untouched).
std::uint16_t GetDriverFormat(std::uint32_t driver, std::uint16_t tag, WAVEFORMATEX* record);

enum class ConvertDirection {
    ToCompressed,  // the target record's tag chooses the driver and the format
    ToPcm,         // the source's tag chooses the driver, the target's tag the format
    PcmShape,      // the target record's PCM shape is kept
};
std::uint16_t ConvertBuffer(ConvertDirection direction, const WAVEFORMATEX* sourceFormat, const void* source,
                            std::uint32_t sourceLength, WAVEFORMATEX* targetFormat, void* target,
                            std::uint32_t targetCapacity, std::uint32_t* targetLength);

// A PCM file into targetTag, or a compressed file into PCM.
std::uint16_t ConvertFile(const char* sourcePath, const char* targetPath, std::uint16_t targetTag);

std::uint16_t WaveInfo(const char* path, std::uint32_t* formatLength, std::uint32_t* dataLength);
std::uint16_t WaveRead(const char* path, WAVEFORMATEX* format, void* data, std::uint32_t* capacity);
std::uint16_t WaveWrite(const char* path, const WAVEFORMATEX* format, const void* data, std::uint32_t length);

}  // namespace murmex::legacy
