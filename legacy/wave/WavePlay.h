// Playing a stretch of the caller's memory: through one header of the
// caller's, or double-buffered through the two headers of a play state in
// chunks of 6144 bytes, the callback refilling the header that came back
// while the other plays. Results are the device's numbers; 0xFFFF for an
// empty stretch.
#pragma once

#include <cstdint>

#include "WaveFormat.h"
#include "vexdll.h"

namespace murmex::legacy {

inline constexpr std::uint32_t kEmptyStretch = 0xFFFF;

// The default output device; with a play state, its callback drives that
// state, which becomes the current one.
std::uint32_t OpenPlayDevice(HWAVEOUT* device, const WAVEFORMATEX* format, WaveOutPlayState* play);
std::uint32_t PlayOnce(HWAVEOUT device, WAVEHDR* header, char* data, std::uint32_t start, std::uint32_t end);
std::uint32_t PlayDoubleBuffered(HWAVEOUT device, WaveOutPlayState* play, char* data, std::uint32_t start,
                                 std::uint32_t end);
// Ends the current play state's request and hands back every buffer.
std::uint32_t StopPlay(HWAVEOUT device);
std::uint32_t PausePlay(HWAVEOUT device);
std::uint32_t RestartPlay(HWAVEOUT device);
// Stops, unprepares the header and closes; the result of the close.
std::uint32_t ClosePlayDevice(HWAVEOUT device, WAVEHDR* header);

}  // namespace murmex::legacy
