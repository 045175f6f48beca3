// The records, flags, messages and result numbers of the wave API, under
// the names and with the values the programs know them by.
#pragma once

#include <atomic>
#include <cstdint>

#include "Acm.h"

namespace murmex::wave {

// The result numbers the audio compression manager shares with the wave
// API are the same entities, so code that uses both sees one name each.
using acm::MmResult;
using acm::MMSYSERR_NOERROR;
using acm::MMSYSERR_ERROR;
using acm::MMSYSERR_NOTENABLED;
using acm::MMSYSERR_INVALHANDLE;
using acm::MMSYSERR_NOMEM;
using acm::MMSYSERR_INVALFLAG;
using acm::MMSYSERR_INVALPARAM;
inline constexpr MmResult MMSYSERR_BADDEVICEID = 2;
inline constexpr MmResult MMSYSERR_ALLOCATED = 4;
inline constexpr MmResult MMSYSERR_NODRIVER = 6;
inline constexpr MmResult MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MmResult MMSYSERR_BADERRNUM = 9;
inline constexpr MmResult MMSYSERR_HANDLEBUSY = 12;
inline constexpr MmResult WAVERR_BADFORMAT = 32;
inline constexpr MmResult WAVERR_STILLPLAYING = 33;
inline constexpr MmResult WAVERR_UNPREPARED = 34;

inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFF;
inline constexpr std::uint32_t MAXERRORLENGTH = 256;

// Open flags.
inline constexpr std::uint32_t WAVE_FORMAT_QUERY = 0x0001;
inline constexpr std::uint32_t CALLBACK_TYPEMASK = 0x00070000;
inline constexpr std::uint32_t CALLBACK_NULL = 0x00000000;
inline constexpr std::uint32_t CALLBACK_FUNCTION = 0x00030000;

// Header flags.
inline constexpr std::uint32_t WHDR_DONE = 0x01;
inline constexpr std::uint32_t WHDR_PREPARED = 0x02;
inline constexpr std::uint32_t WHDR_BEGINLOOP = 0x04;
inline constexpr std::uint32_t WHDR_ENDLOOP = 0x08;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;

// Callback messages.
inline constexpr std::uint32_t WOM_OPEN = 0x3BB;
inline constexpr std::uint32_t WOM_CLOSE = 0x3BC;
inline constexpr std::uint32_t WOM_DONE = 0x3BD;
inline constexpr std::uint32_t WIM_OPEN = 0x3BE;
inline constexpr std::uint32_t WIM_CLOSE = 0x3BF;
inline constexpr std::uint32_t WIM_DATA = 0x3C0;

// Position units.
inline constexpr std::uint32_t TIME_MS = 0x0001;
inline constexpr std::uint32_t TIME_SAMPLES = 0x0002;
inline constexpr std::uint32_t TIME_BYTES = 0x0004;

// One buffer handed to a device. The caller owns it; while it is queued
// (WHDR_INQUEUE) only the device touches it. Loops are not supported: a
// buffer plays once.
struct WAVEHDR {
    char* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::uintptr_t dwUser = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    std::uintptr_t reserved = 0;
};

// The device thread sets WHDR_DONE while other threads may poll it, so the
// flags are read and changed through atomic references.
inline std::uint32_t LoadFlags(const WAVEHDR& header) {
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(header.dwFlags)).load(std::memory_order_acquire);
}
inline bool IsDone(const WAVEHDR& header) { return (LoadFlags(header) & WHDR_DONE) != 0; }
inline void ChangeFlags(WAVEHDR& header, std::uint32_t clear, std::uint32_t set) {
    std::atomic_ref<std::uint32_t> flags(header.dwFlags);
    std::uint32_t old = flags.load(std::memory_order_relaxed);
    while (!flags.compare_exchange_weak(old, (old & ~clear) | set, std::memory_order_acq_rel)) {
    }
}

struct MMTIME {
    std::uint32_t wType = TIME_BYTES;
    union {
        std::uint32_t ms;
        std::uint32_t sample;
        std::uint32_t cb;
    } u{};
};

struct WaveOutDevice;
struct WaveInDevice;
using HWAVEOUT = WaveOutDevice*;
using HWAVEIN = WaveInDevice*;

using WaveOutProc = void (*)(HWAVEOUT device, std::uint32_t message, std::uintptr_t instance, std::uintptr_t param1,
                             std::uintptr_t param2);
using WaveInProc = void (*)(HWAVEIN device, std::uint32_t message, std::uintptr_t instance, std::uintptr_t param1,
                            std::uintptr_t param2);

}  // namespace murmex::wave
