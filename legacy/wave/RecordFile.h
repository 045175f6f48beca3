// The WAV file a recording goes into: written straight through, its header
// first with no data, the sound appended as it comes, the lengths put into
// the header when the file is finished. The record state keeps it.
#pragma once

#include <cstdint>

#include "WaveFormat.h"
#include "vexdll.h"

namespace murmex::legacy {

// 0, or 8 when `path` cannot be created as a regular file for writing or
// the header cannot be written (nothing is then kept open).
std::uint16_t OpenRecordFile(const WAVEFORMATEX* format, WaveInRecordState* record, const char* path);
// Appends `count` bytes of the record's copy buffer: 0, or 8.
std::uint16_t AppendRecorded(WaveInRecordState* record, std::uint32_t count);
// Rewrites the header for the file's length and closes it: 0, or 8 (the
// file is closed in any case).
std::uint16_t FinishRecordFile(const WAVEFORMATEX* format, WaveInRecordState* record);
// Closes the file and removes it.
void DiscardRecordFile(WaveInRecordState* record);

}  // namespace murmex::legacy
