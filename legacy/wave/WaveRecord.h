// Recording from the default input device straight into a WAV file, through
// one buffer that the callback copies out, queues again while recording
// and appends to the file; the record state's 16-bit state is all the
// callback and the caller's thread share. Results are the device's numbers.
#pragma once

#include <cstdint>

#include "WaveFormat.h"
#include "vexdll.h"

namespace murmex::legacy {

inline constexpr std::int16_t kRecording = 0;
inline constexpr std::int16_t kStopAsked = 2;
inline constexpr std::int16_t kClosing = 4;
inline constexpr std::uint32_t kNoRecordFile = 0xFFFF;

// Creates the file and opens the device; kNoRecordFile when the file cannot
// be created. A device that does not open leaves no file behind.
std::uint32_t OpenRecordDevice(HWAVEIN* device, const char* path, const WAVEFORMATEX* format,
                               WaveInRecordState* record);
std::uint32_t StartRecording(HWAVEIN device, WaveInRecordState* record, char* buffer, char* copyBuffer,
                             std::uint32_t length);
std::uint32_t AddRecordBuffer(HWAVEIN device, WAVEHDR* header);
// The device hands back the partly filled buffer, which is written.
std::uint32_t StopRecording(HWAVEIN device, WaveInRecordState* record);
// Closes the device and finishes the file; the result of the close.
std::uint16_t CloseRecordDevice(HWAVEIN device, const WAVEFORMATEX* format, WaveInRecordState* record);

}  // namespace murmex::legacy
