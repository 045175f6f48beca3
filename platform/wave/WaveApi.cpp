/*
 * Implements the wave API calls over WaveStream. Open checks flags, device id, callback type and
 * format, reads the audio configuration, opens a sound device through OpenSoundDevice, and
 * registers a new WaveStream under a fresh number in a process-wide map before launching its
 * thread. Every other call finds the stream by handle, which also rejects a handle of the other
 * direction, and forwards to it; failures go through Fail with the side, so the error-text calls
 * can later describe them. The out and in entry points are thin wrappers over the same templates.
 */
#include "WaveApi.h"

#include <map>
#include <memory>
#include <mutex>

#include "AudioConfig.h"
#include "CompressedPlayback.h"
#include "ErrorTexts.h"
#include "WaveStream.h"

namespace murmex::wave {

namespace {

// The highest samplesPerSec a format may ask for.
constexpr std::uint32_t kMaxRate = 384000;

// Handles are numbers that are never used twice, so a closed handle stays
// invalid instead of reaching whatever opened after it.
struct Handles {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<WaveStream>> streams;
    // Starts at 1 and only grows, so the null handle never names a stream.
    std::uintptr_t next = 1;
};

Handles& AllHandles() {
    // Created on first use and shared by every thread that opens or finds a handle.
    static Handles* handles = new Handles;  // devices left open at exit keep running
    return *handles;
}

Side SideOf(Direction direction) { return direction == Direction::Output ? Side::Out : Side::In; }

std::shared_ptr<WaveStream> Find(const void* handle, Direction direction) {
    auto& handles = AllHandles();
    std::lock_guard lock(handles.mutex);
    const auto it = handles.streams.find(reinterpret_cast<std::uintptr_t>(handle));
    // A handle of the other direction counts as unknown, so passing an HWAVEOUT to a waveIn call
    // is MMSYSERR_INVALHANDLE. The returned shared_ptr keeps the stream alive for the call even if
    // another thread closes and erases it meanwhile.
    if (it == handles.streams.end() || it->second->ErrorSide() != SideOf(direction)) return nullptr;
    return it->second;
}

// For example, 16-bit stereo needs blockAlign 4, and a rate of 0 or above kMaxRate fails.
bool FormatOpens(const WaveFormat& f) {
    return f.IsPcm() && (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.blockAlign == f.channels * f.bitsPerSample / 8 && f.samplesPerSec > 0 && f.samplesPerSec <= kMaxRate;
}

template <class Handle, class Proc>
MmResult Open(Direction direction, Handle* device, std::uint32_t deviceId, const WaveFormat& format, Proc callback,
              std::uintptr_t instance, std::uint32_t flags) {
    const Side side = SideOf(direction);
    const std::uint32_t callbackType = flags & CALLBACK_TYPEMASK;
    // The order of these checks decides which error a call with several faults gets; any flag bit
    // besides the callback type and the query is refused first.
    if (flags & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY)) return Fail(side, MMSYSERR_INVALFLAG);
    if (deviceId != WAVE_MAPPER && deviceId != 0) return Fail(side, MMSYSERR_BADDEVICEID);
    if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION)
        return Fail(side, MMSYSERR_NOTSUPPORTED, "Only function callbacks are supported.");
    if (callbackType == CALLBACK_FUNCTION && !callback) return Fail(side, MMSYSERR_INVALPARAM);
    // The mapper plays a compressed sound by decoding it.
    std::optional<CompressedPlayback> compressed;
    // Only output through the mapper tries decoding; if nothing decodes, deviceFormat stays the
    // caller's format and fails just below with WAVERR_BADFORMAT.
    if (!FormatOpens(format) && direction == Direction::Output && deviceId == WAVE_MAPPER)
        compressed = DecodeForPlayback(format);
    const WaveFormat& deviceFormat = compressed ? compressed->pcm : format;
    if (!FormatOpens(deviceFormat)) return Fail(side, WAVERR_BADFORMAT);
    std::string error;
    // The configuration is read on every open, so a bad MURMEX_AUDIO fails even a format query. A
    // query returns before the null-device check, so it needs no handle pointer.
    const auto config = AudioConfigFromEnvironment(error);
    if (!config) return Fail(side, MMSYSERR_NODRIVER, error);
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    if (!device) return Fail(side, MMSYSERR_INVALPARAM);

    auto opened = OpenSoundDevice(direction, deviceFormat, *config);
    if (!opened.device) return Fail(side, opened.result, opened.text);
    auto& handles = AllHandles();
    // The id is taken and the stream inserted under the map's lock, so concurrent opens get
    // different handles.
    std::unique_lock lock(handles.mutex);
    const std::uintptr_t id = handles.next++;
    const auto handle = reinterpret_cast<Handle>(id);
    WaveStream::Notify notify;
    if (callbackType == CALLBACK_FUNCTION)
        notify = [callback, handle, instance](std::uint32_t message, WAVEHDR* header) {
            callback(handle, message, instance, reinterpret_cast<std::uintptr_t>(header), 0);
        };
    auto stream = std::make_shared<WaveStream>(direction, deviceFormat, std::move(opened.device), std::move(notify));
    // The decoder is attached before the stream enters the map, so no call can queue a buffer
    // first.
    if (compressed) stream->DecodeWith(std::move(compressed->decode));
    handles.streams[id] = stream;
    lock.unlock();
    *device = handle;
    stream->Launch();
    return MMSYSERR_NOERROR;
}

// Only a successful close erases the handle; after, say, WAVERR_STILLPLAYING it stays valid, so
// the caller can reset and close again. Since numbers are not reused, later calls on a closed
// handle get MMSYSERR_INVALHANDLE.
MmResult Close(Direction direction, const void* device) {
    const auto stream = Find(device, direction);
    if (!stream) return Fail(SideOf(direction), MMSYSERR_INVALHANDLE);
    const MmResult result = stream->Close();
    if (result == MMSYSERR_NOERROR) {
        auto& handles = AllHandles();
        std::lock_guard lock(handles.mutex);
        handles.streams.erase(reinterpret_cast<std::uintptr_t>(device));
    }
    return result;
}

// Runs `call` on the handle's stream; an unknown handle is MMSYSERR_INVALHANDLE.
template <class Call>
MmResult With(Direction direction, const void* device, Call call) {
    const auto stream = Find(device, direction);
    if (!stream) return Fail(SideOf(direction), MMSYSERR_INVALHANDLE);
    return call(*stream);
}

// A header size below sizeof(WAVEHDR) is refused; a buffer of length 0 may have a null data
// pointer.
MmResult CheckHeader(Side side, const WAVEHDR* header, std::uint32_t headerSize) {
    if (!header || headerSize < sizeof(WAVEHDR)) return Fail(side, MMSYSERR_INVALPARAM);
    if (header->dwBufferLength > 0 && !header->lpData) return Fail(side, MMSYSERR_INVALPARAM);
    return MMSYSERR_NOERROR;
}

MmResult Prepare(Direction direction, const void* device, WAVEHDR* header, std::uint32_t headerSize) {
    return With(direction, device, [&](WaveStream& stream) {
        if (const MmResult bad = CheckHeader(stream.ErrorSide(), header, headerSize)) return bad;
        // Only sets WHDR_PREPARED, so preparing twice is harmless.
        ChangeFlags(*header, 0, WHDR_PREPARED);
        return MMSYSERR_NOERROR;
    });
}

MmResult Unprepare(Direction direction, const void* device, WAVEHDR* header, std::uint32_t headerSize) {
    return With(direction, device, [&](WaveStream& stream) {
        if (const MmResult bad = CheckHeader(stream.ErrorSide(), header, headerSize)) return bad;
        // A header still queued cannot be unprepared.
        if (LoadFlags(*header) & WHDR_INQUEUE) return Fail(stream.ErrorSide(), WAVERR_STILLPLAYING);
        ChangeFlags(*header, WHDR_PREPARED, 0);
        return MMSYSERR_NOERROR;
    });
}

MmResult Queue(Direction direction, const void* device, WAVEHDR* header, std::uint32_t headerSize) {
    return With(direction, device, [&](WaveStream& stream) {
        if (const MmResult bad = CheckHeader(stream.ErrorSide(), header, headerSize)) return bad;
        return stream.Queue(*header);
    });
}

// Reports frames, milliseconds or bytes: with 22050 frames at 44100 Hz, TIME_MS gives 500 and, for
// 16-bit stereo, TIME_BYTES gives 88200. Any other wType is rewritten to TIME_BYTES, and every
// value is cut to 32 bits.
MmResult Position(Direction direction, const void* device, MMTIME* time, std::uint32_t timeSize) {
    return With(direction, device, [&](WaveStream& stream) {
        if (!time || timeSize < sizeof(MMTIME)) return Fail(stream.ErrorSide(), MMSYSERR_INVALPARAM);
        std::uint64_t frames = 0;
        // A lost device fails here rather than reporting a position.
        if (const MmResult lost = stream.FramesPlayed(frames)) return lost;
        const WaveFormat& format = stream.Format();
        switch (time->wType) {
            case TIME_MS: time->u.ms = static_cast<std::uint32_t>(frames * 1000 / format.samplesPerSec); break;
            case TIME_SAMPLES: time->u.sample = static_cast<std::uint32_t>(frames); break;
            default:
                time->wType = TIME_BYTES;
                time->u.cb = static_cast<std::uint32_t>(frames * format.blockAlign);
                break;
        }
        return MMSYSERR_NOERROR;
    });
}

constexpr Direction kOut = Direction::Output;
constexpr Direction kIn = Direction::Input;

}  // namespace

MmResult waveOutOpen(HWAVEOUT* device, std::uint32_t deviceId, const WaveFormat& format, WaveOutProc callback,
                     std::uintptr_t instance, std::uint32_t flags) {
    return Open(kOut, device, deviceId, format, callback, instance, flags);
}
MmResult waveOutClose(HWAVEOUT device) { return Close(kOut, device); }
MmResult waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, std::uint32_t headerSize) {
    return Prepare(kOut, device, header, headerSize);
}
MmResult waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, std::uint32_t headerSize) {
    return Unprepare(kOut, device, header, headerSize);
}
MmResult waveOutWrite(HWAVEOUT device, WAVEHDR* header, std::uint32_t headerSize) {
    return Queue(kOut, device, header, headerSize);
}
MmResult waveOutPause(HWAVEOUT device) {
    return With(kOut, device, [](WaveStream& s) { return s.Pause(); });
}
MmResult waveOutRestart(HWAVEOUT device) {
    return With(kOut, device, [](WaveStream& s) { return s.Restart(); });
}
MmResult waveOutReset(HWAVEOUT device) {
    return With(kOut, device, [](WaveStream& s) { return s.Reset(); });
}
MmResult waveOutGetPosition(HWAVEOUT device, MMTIME* time, std::uint32_t timeSize) {
    return Position(kOut, device, time, timeSize);
}
MmResult waveOutSetVolume(HWAVEOUT device, std::uint32_t volume) {
    return With(kOut, device, [volume](WaveStream& s) { return s.SetVolume(volume); });
}
MmResult waveOutGetVolume(HWAVEOUT device, std::uint32_t* volume) {
    return With(kOut, device, [volume](WaveStream& s) {
        // A null volume pointer is refused after the handle is found, so a bad handle still
        // reports MMSYSERR_INVALHANDLE first.
        if (!volume) return Fail(Side::Out, MMSYSERR_INVALPARAM);
        *volume = s.Volume();
        return MMSYSERR_NOERROR;
    });
}
MmResult waveOutGetErrorText(MmResult result, char* text, std::uint32_t textSize) {
    return CopyErrorText(Side::Out, result, text, textSize);
}

MmResult waveInOpen(HWAVEIN* device, std::uint32_t deviceId, const WaveFormat& format, WaveInProc callback,
                    std::uintptr_t instance, std::uint32_t flags) {
    return Open(kIn, device, deviceId, format, callback, instance, flags);
}
MmResult waveInClose(HWAVEIN device) { return Close(kIn, device); }
MmResult waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize) {
    return Prepare(kIn, device, header, headerSize);
}
MmResult waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize) {
    return Unprepare(kIn, device, header, headerSize);
}
MmResult waveInAddBuffer(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize) {
    return Queue(kIn, device, header, headerSize);
}
MmResult waveInStart(HWAVEIN device) {
    // Input uses the stream's Restart, which sets the start time only when it was not already
    // running.
    return With(kIn, device, [](WaveStream& s) { return s.Start(); });
}
MmResult waveInStop(HWAVEIN device) {
    return With(kIn, device, [](WaveStream& s) { return s.Stop(); });
}
MmResult waveInReset(HWAVEIN device) {
    return With(kIn, device, [](WaveStream& s) { return s.Reset(); });
}
MmResult waveInGetPosition(HWAVEIN device, MMTIME* time, std::uint32_t timeSize) {
    return Position(kIn, device, time, timeSize);
}
MmResult waveInGetErrorText(MmResult result, char* text, std::uint32_t textSize) {
    return CopyErrorText(Side::In, result, text, textSize);
}

}  // namespace murmex::wave
