// The device's records first: the C header's macros share their names.
#include "DeviceRecords.h"
//
#include "WavePlay.h"

#include <algorithm>
#include <atomic>

#include "CallerRecord.h"
#include "WaveErrorBoxes.h"

namespace murmex::legacy {

namespace {

namespace dev = murmex::wave;

constexpr std::uint32_t kChunk = VEX_CHUNK_BYTES;

// The play state that stop and close end; set by opening with a play
// state and by each double-buffered play.
std::atomic<WaveOutPlayState*> currentPlay{nullptr};

// From now on every buffer that comes back queues nothing new.
void EndCurrentRequest() {
    if (WaveOutPlayState* play = currentPlay.load()) Shared(play->total).store(0);
}

void CoverChunk(WAVEHDR& header, char* data, std::uint32_t length) { SetUpHeader(header, data, length, length); }

dev::MmResult Prepare(dev::HWAVEOUT device, WAVEHDR& header) {
    return dev::waveOutPrepareHeader(device, &ToDevice(header), kHeaderSize);
}
dev::MmResult Unprepare(dev::HWAVEOUT device, WAVEHDR& header) {
    return dev::waveOutUnprepareHeader(device, &ToDevice(header), kHeaderSize);
}
dev::MmResult Queue(dev::HWAVEOUT device, WAVEHDR& header) {
    return dev::waveOutWrite(device, &ToDevice(header), kHeaderSize);
}

// Both headers back in the caller's hands, the request over: header[last]
// (done already) tells the caller so.
void EndRequest(dev::HWAVEOUT device, WaveOutPlayState& play, std::uint32_t last) {
    Shared(play.current).store(last);
    Unprepare(device, play.header[last]);
    Unprepare(device, play.header[last ^ 1]);
    Shared(play.total).store(0);
}

// A header came back: hand the device the other one (prepared already),
// then refill this one with the chunk after it. The last buffer back ends
// the request; header[current] is then the one that carried the end. A
// device that takes no more (it has gone away) ends it too, rather than
// leave the caller waiting for a header that never comes back.
void OnChunkPlayed(dev::HWAVEOUT device, WaveOutPlayState& play) {
    const std::uint32_t total = Shared(play.total).load();
    const std::uint32_t queuedEnd = Shared(play.queuedEnd).load();
    const std::uint32_t current = Shared(play.current).load() & 1;
    if (total > queuedEnd) {
        const std::uint32_t done = current, next = current ^ 1;
        Shared(play.current).store(next);  // before the device can finish `next`
        if (Queue(device, play.header[next]) != dev::MMSYSERR_NOERROR) return EndRequest(device, play, done);
        Unprepare(device, play.header[done]);
        std::uint32_t length = std::min(total - queuedEnd, play.header[done].dwBytesRecorded);
        const std::uint32_t handedOut = queuedEnd + length;
        Shared(play.chunkStart).store(queuedEnd);
        Shared(play.queuedEnd).store(handedOut);
        if (total > handedOut) {
            if (std::uint64_t{handedOut} + length >= total) length = total - handedOut;
            CoverChunk(play.header[done], play.base + handedOut, length);
            Prepare(device, play.header[done]);
        }
    } else if (total == queuedEnd && total > 0) {
        EndRequest(device, play, current);
    }
}

void OnOutput(dev::HWAVEOUT device, std::uint32_t message, std::uintptr_t instance, std::uintptr_t, std::uintptr_t) {
    if (message == dev::WOM_DONE && instance != 0) OnChunkPlayed(device, *reinterpret_cast<WaveOutPlayState*>(instance));
}

}  // namespace

std::uint32_t OpenPlayDevice(HWAVEOUT* device, const WAVEFORMATEX* format, WaveOutPlayState* play) {
    const auto wanted = ReadCallerRecord(format);
    if (!device || !wanted) return ShowPlayFailure(dev::MMSYSERR_INVALPARAM);
    dev::HWAVEOUT opened = nullptr;
    const dev::MmResult result =
        play ? dev::waveOutOpen(&opened, dev::WAVE_MAPPER, *wanted, OnOutput, reinterpret_cast<std::uintptr_t>(play),
                                dev::CALLBACK_FUNCTION)
             : dev::waveOutOpen(&opened, dev::WAVE_MAPPER, *wanted, nullptr, 0, dev::CALLBACK_NULL);
    if (result != dev::MMSYSERR_NOERROR) return ShowPlayFailure(result);
    *device = opened;
    if (play) {
        play->header[0].dwBufferLength = kChunk;
        Shared(play->current).store(0);
        currentPlay.store(play);
    }
    return dev::MMSYSERR_NOERROR;
}

std::uint32_t PlayOnce(HWAVEOUT handle, WAVEHDR* header, char* data, std::uint32_t start, std::uint32_t end) {
    if (start >= end) return kEmptyStretch;
    if (!header || !data) return ShowPlayFailure(dev::MMSYSERR_INVALPARAM);
    const dev::HWAVEOUT device = OutputHandle(handle);
    // The header may still be out from the last call: have it back first.
    if (const auto failed = dev::waveOutReset(device)) return ShowPlayFailure(failed);
    CoverChunk(*header, data + start, end - start);
    if (const auto failed = Prepare(device, *header)) return ShowPlayFailure(failed);
    if (const auto failed = dev::waveOutReset(device)) return ShowPlayFailure(failed);
    if (const auto failed = Queue(device, *header)) return ShowPlayFailure(failed);
    return dev::MMSYSERR_NOERROR;
}

std::uint32_t PlayDoubleBuffered(HWAVEOUT handle, WaveOutPlayState* play, char* data, std::uint32_t start,
                                 std::uint32_t end) {
    if (start >= end) return kEmptyStretch;
    if (!play || !data) return ShowPlayFailure(dev::MMSYSERR_INVALPARAM);
    const dev::HWAVEOUT device = OutputHandle(handle);
    currentPlay.store(play);
    Shared(play->total).store(0);
    dev::waveOutReset(device);
    Shared(play->current).store(0);

    const std::uint32_t length = end - start;
    char* const from = data + start;
    CoverChunk(play->header[0], from, std::min(length, kChunk));
    if (const auto failed = Prepare(device, play->header[0])) return ShowPlayFailure(failed);
    // The second chunk is ready before the first goes out, so that a device
    // which hands the first back at once finds it prepared.
    if (length > kChunk) {
        CoverChunk(play->header[1], from + kChunk, length <= 2 * kChunk ? length - kChunk : kChunk);
        if (const auto failed = Prepare(device, play->header[1])) return ShowPlayFailure(failed);
    }
    if (const auto failed = dev::waveOutReset(device)) return ShowPlayFailure(failed);
    play->base = from;
    Shared(play->queuedEnd).store(kChunk);
    Shared(play->chunkStart).store(0);
    Shared(play->total).store(length);
    if (const auto failed = Queue(device, play->header[0])) return ShowPlayFailure(failed);
    return dev::MMSYSERR_NOERROR;
}

std::uint32_t StopPlay(HWAVEOUT device) {
    EndCurrentRequest();
    return dev::waveOutReset(OutputHandle(device));
}

std::uint32_t PausePlay(HWAVEOUT device) { return dev::waveOutPause(OutputHandle(device)); }

std::uint32_t RestartPlay(HWAVEOUT handle) {
    const dev::HWAVEOUT device = OutputHandle(handle);
    dev::waveOutRestart(device);
    dev::waveOutPause(device);
    return dev::waveOutRestart(device);
}

std::uint32_t ClosePlayDevice(HWAVEOUT handle, WAVEHDR* header) {
    const dev::HWAVEOUT device = OutputHandle(handle);
    EndCurrentRequest();
    dev::waveOutReset(device);
    if (header) Unprepare(device, *header);
    const dev::MmResult result = dev::waveOutClose(device);
    currentPlay.store(nullptr);
    return result;
}

}  // namespace murmex::legacy
