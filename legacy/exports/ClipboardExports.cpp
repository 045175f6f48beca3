// The Clipboard family's C wrappers.
#include "ClipboardDiagnostic.h"
#include "ClipboardWave.h"
#include "vexdll.h"

using namespace murmex::legacy;

extern "C" uint16_t ClipBoardCopy_WAVE(VexWindow owner, const WAVEFORMATEX* format, const void* data,
                                       uint32_t length) {
    // Each wrapper passes its arguments straight through and returns the clipboard call's code
    // unchanged.
    return CopyWaveToClipboard(owner, format, data, length);
}

extern "C" uint16_t ClipBoardRead_WAVE(VexWindow window, WAVEFORMATEX* format, void* data, uint32_t* capacity) {
    return ReadWaveFromClipboard(window, format, data, capacity);
}

extern "C" uint16_t ClipBoardINFO_WAVE(VexWindow window, uint32_t* formatLength, uint32_t* dataLength) {
    return ClipboardWaveLengths(window, formatLength, dataLength);
}

// This is the only wrapper here with a 32-bit result, and it returns the diagnostic's own value.
extern "C" int32_t ClipBoardTest(VexWindow window) { return ShowClipboardDiagnostic(window); }
