// The device's records first: the C header's macros share their names.
#include "DeviceRecords.h"
//
#include "WaveRecord.h"

#include <algorithm>
#include <cstring>

#include "CallerRecord.h"
#include "WaveErrorBoxes.h"
#include "RecordFile.h"

namespace murmex::legacy {

namespace {

namespace dev = murmex::wave;

dev::MmResult Prepare(dev::HWAVEIN device, WAVEHDR& header) {
    return dev::waveInPrepareHeader(device, &ToDevice(header), kHeaderSize);
}
dev::MmResult Unprepare(dev::HWAVEIN device, WAVEHDR& header) {
    return dev::waveInUnprepareHeader(device, &ToDevice(header), kHeaderSize);
}
dev::MmResult PrepareAndQueue(dev::HWAVEIN device, WAVEHDR& header) {
    if (const auto failed = Prepare(device, header)) return failed;
    return dev::waveInAddBuffer(device, &ToDevice(header), kHeaderSize);
}

// A buffer came back: while recording or stopping, copy it out, give it
// back to the device while recording, and append the copy to the file.
// The copy buffer is as long as the record's own buffer; a longer one the
// caller added gives only that much.
void OnBufferFilled(dev::HWAVEIN device, WaveInRecordState& record, WAVEHDR& header) {
    const std::int16_t state = Shared(record.state).load();
    if (state != kRecording && state != kStopAsked) return;
    const std::uint32_t count =
        std::min({header.dwBytesRecorded, header.dwBufferLength, record.header.dwBufferLength});
    if (record.copyBuffer && count > 0) std::memcpy(record.copyBuffer, header.lpData, count);
    Unprepare(device, header);
    if (state == kRecording) PrepareAndQueue(device, header);
    AppendRecorded(&record, count);
}

void OnInput(dev::HWAVEIN device, std::uint32_t message, std::uintptr_t instance, std::uintptr_t header,
             std::uintptr_t) {
    if (message != dev::WIM_DATA || instance == 0 || header == 0) return;
    OnBufferFilled(device, *reinterpret_cast<WaveInRecordState*>(instance), *CallerHeader(header));
}

}  // namespace

std::uint32_t OpenRecordDevice(HWAVEIN* device, const char* path, const WAVEFORMATEX* format,
                               WaveInRecordState* record) {
    if (!device || !record || OpenRecordFile(format, record, path) != 0) return kNoRecordFile;
    // A record that never starts closes without touching an old buffer.
    SetUpHeader(record->header, nullptr, 0, 0);
    dev::HWAVEIN opened = nullptr;
    const dev::MmResult result = dev::waveInOpen(&opened, dev::WAVE_MAPPER, *ReadCallerRecord(format), OnInput,
                                                 reinterpret_cast<std::uintptr_t>(record), dev::CALLBACK_FUNCTION);
    if (result != dev::MMSYSERR_NOERROR) {
        DiscardRecordFile(record);
        return ShowRecordFailure(result);
    }
    *device = opened;
    return dev::MMSYSERR_NOERROR;
}

std::uint32_t StartRecording(HWAVEIN handle, WaveInRecordState* record, char* buffer, char* copyBuffer,
                             std::uint32_t length) {
    if (!record || !buffer) return ShowRecordFailure(dev::MMSYSERR_INVALPARAM);
    const dev::HWAVEIN device = InputHandle(handle);
    // A buffer still out from an earlier start comes back written, not
    // queued again, before its header is set up anew.
    Shared(record->state).store(kStopAsked);
    if (const auto failed = dev::waveInReset(device)) return ShowRecordFailure(failed);
    SetUpHeader(record->header, buffer, length, 0);
    record->copyBuffer = copyBuffer;
    Shared(record->state).store(kRecording);
    if (const auto failed = PrepareAndQueue(device, record->header)) return ShowRecordFailure(failed);
    if (const auto failed = dev::waveInStart(device)) return ShowRecordFailure(failed);
    return dev::MMSYSERR_NOERROR;
}

std::uint32_t AddRecordBuffer(HWAVEIN device, WAVEHDR* header) {
    if (!header) return dev::MMSYSERR_INVALPARAM;
    return PrepareAndQueue(InputHandle(device), *header);
}

std::uint32_t StopRecording(HWAVEIN device, WaveInRecordState* record) {
    if (record) Shared(record->state).store(kStopAsked);
    return dev::waveInStop(InputHandle(device));
}

std::uint16_t CloseRecordDevice(HWAVEIN handle, const WAVEFORMATEX* format, WaveInRecordState* record) {
    const dev::HWAVEIN device = InputHandle(handle);
    if (record) Shared(record->state).store(kClosing);
    dev::waveInReset(device);
    if (record) Unprepare(device, record->header);
    const dev::MmResult result = dev::waveInClose(device);
    if (record) FinishRecordFile(format, record);
    return static_cast<std::uint16_t>(result);
}

}  // namespace murmex::legacy
