// Format records in the caller's memory: read exactly the 18 bytes and the
// extra bytes they name, never more; written back as a whole record.
#pragma once

#include <cstdint>
#include <optional>

#include "WaveFormat.h"
#include "vexdll.h"

namespace murmex::legacy {

// The record as it stands; nothing for a null pointer.
std::optional<WaveFormat> ReadCallerRecord(const WAVEFORMATEX* record);
// The record when it can describe sound: channels, rate and block
// alignment not zero.
std::optional<WaveFormat> ReadSoundRecord(const WAVEFORMATEX* record);
bool DescribesSound(const WaveFormat& format);

// Writes the format's 18 + extra bytes and clears the rest of `room` bytes
// (room below the record's size writes the record alone).
void WriteCallerRecord(WAVEFORMATEX* record, const WaveFormat& format, std::uint32_t room = 0);

}  // namespace murmex::legacy
