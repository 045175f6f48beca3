// The Wave family's C wrappers.
#include "RecordFile.h"
#include "WavePlay.h"
#include "WaveRecord.h"
#include "vexdll.h"

using namespace murmex::legacy;

// Same opener as wave_Out_DOpen2, only with a null play state; the two exports differ in nothing
// else.
extern "C" uint32_t wave_Out_DOpen(HWAVEOUT* device, const WAVEFORMATEX* format) {
    return OpenPlayDevice(device, format, nullptr);
}
extern "C" uint32_t wave_Out_DOpen2(HWAVEOUT* device, const WAVEFORMATEX* format, WaveOutPlayState* play) {
    return OpenPlayDevice(device, format, play);
}
// Plays data between start and end through the caller's own header, both bounds passed on
// unchanged; wave_Out_Play2 hands the play state to the double-buffered player instead.
extern "C" uint32_t wave_Out_Play(HWAVEOUT device, WAVEHDR* header, char* data, uint32_t start, uint32_t end) {
    return PlayOnce(device, header, data, start, end);
}
extern "C" uint32_t wave_Out_Play2(HWAVEOUT device, WaveOutPlayState* play, char* data, uint32_t start,
                                   uint32_t end) {
    return PlayDoubleBuffered(device, play, data, start, end);
}
// Stop, pause and restart take only the device and return the helper's result as it comes.
extern "C" uint32_t wave_Out_Stop(HWAVEOUT device) { return StopPlay(device); }
extern "C" uint32_t wave_Out_Pause(HWAVEOUT device) { return PausePlay(device); }
extern "C" uint32_t wave_Out_Restart(HWAVEOUT device) { return RestartPlay(device); }
// Closing takes a header along with the device, and both go to ClosePlayDevice.
extern "C" uint32_t wave_Out_DClose(HWAVEOUT device, WAVEHDR* header) { return ClosePlayDevice(device, header); }

extern "C" uint32_t wave_In_DOpen(HWAVEIN* device, const char* path, const WAVEFORMATEX* format,
                                  WaveInRecordState* record) {
    return OpenRecordDevice(device, path, format, record);
}
// buffer, copyBuffer and length go to StartRecording unchanged; no argument is checked here.
extern "C" uint32_t wave_In_Start(HWAVEIN device, WaveInRecordState* record, char* buffer, char* copyBuffer,
                                  uint32_t length) {
    return StartRecording(device, record, buffer, copyBuffer, length);
}
extern "C" uint32_t wave_In_AddBuf(HWAVEIN device, WAVEHDR* header) { return AddRecordBuffer(device, header); }
extern "C" uint32_t wave_In_Stop(HWAVEIN device, WaveInRecordState* record) { return StopRecording(device, record); }
// The close and the file calls of the recording side answer in 16 bits, where the device calls
// above answer in 32.
extern "C" uint16_t wave_In_DClose(HWAVEIN device, const WAVEFORMATEX* format, WaveInRecordState* record) {
    return CloseRecordDevice(device, format, record);
}
// The path comes last here, after format and recording state, unlike wave_In_DOpen where it is
// second.
extern "C" uint16_t wave_In_fOpen(const WAVEFORMATEX* format, WaveInRecordState* record, const char* path) {
    return OpenRecordFile(format, record, path);
}
// count is handed to AppendRecorded together with the recording state, as given.
extern "C" uint16_t wave_In_fWrite(WaveInRecordState* record, uint32_t count) { return AppendRecorded(record, count); }
extern "C" uint16_t wave_In_fclose(const WAVEFORMATEX* format, WaveInRecordState* record) {
    return FinishRecordFile(format, record);
}
