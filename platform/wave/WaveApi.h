// Sound output and input and the millisecond clock, with the calls, records
// and result numbers of the wave API the programs were written against.
//
// Each open handle has a thread of its own that calls the callback: the
// open message, then one done message per buffer in the order the buffers
// were queued, then the close message. A callback may queue, prepare and
// unprepare buffers and pause or restart; reset, stop and close are refused
// there (MMSYSERR_HANDLEBUSY). Reset returns every queued buffer done before
// it returns; close with buffers queued is WAVERR_STILLPLAYING. Formats: PCM,
// 8 or 16 bits, 1 or 2 channels. The volume works in software on every
// device. The device is chosen by MURMEX_AUDIO (see AudioConfig.h).
#pragma once

#include <cstdint>

#include "WaveClock.h"
#include "WaveFormat.h"
#include "WaveTypes.h"

namespace murmex::wave {

// deviceId: WAVE_MAPPER or 0. flags: CALLBACK_NULL or CALLBACK_FUNCTION,
// optionally WAVE_FORMAT_QUERY (only asks whether the format would open).
MmResult waveOutOpen(HWAVEOUT* device, std::uint32_t deviceId, const WaveFormat& format, WaveOutProc callback,
                     std::uintptr_t instance, std::uint32_t flags);
MmResult waveOutClose(HWAVEOUT device);
MmResult waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, std::uint32_t headerSize);
MmResult waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, std::uint32_t headerSize);
MmResult waveOutWrite(HWAVEOUT device, WAVEHDR* header, std::uint32_t headerSize);
MmResult waveOutPause(HWAVEOUT device);
MmResult waveOutRestart(HWAVEOUT device);
MmResult waveOutReset(HWAVEOUT device);
// Played since open or the last reset, in the unit asked for (TIME_BYTES
// for units the device does not keep). A device that has gone away fails
// with MMSYSERR_NODRIVER, so that sound it never played is not taken as
// heard.
MmResult waveOutGetPosition(HWAVEOUT device, MMTIME* time, std::uint32_t timeSize);
// Low word: the volume of every channel, 0 to 0xFFFF.
MmResult waveOutSetVolume(HWAVEOUT device, std::uint32_t volume);
MmResult waveOutGetVolume(HWAVEOUT device, std::uint32_t* volume);
// The text of a result number: after a failure, the story of that failure
// (naming the device and the reason), else the number's plain text.
MmResult waveOutGetErrorText(MmResult result, char* text, std::uint32_t textSize);

MmResult waveInOpen(HWAVEIN* device, std::uint32_t deviceId, const WaveFormat& format, WaveInProc callback,
                    std::uintptr_t instance, std::uint32_t flags);
MmResult waveInClose(HWAVEIN device);
MmResult waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize);
MmResult waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize);
MmResult waveInAddBuffer(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize);
MmResult waveInStart(HWAVEIN device);
MmResult waveInStop(HWAVEIN device);
MmResult waveInReset(HWAVEIN device);
MmResult waveInGetPosition(HWAVEIN device, MMTIME* time, std::uint32_t timeSize);
MmResult waveInGetErrorText(MmResult result, char* text, std::uint32_t textSize);

}  // namespace murmex::wave
