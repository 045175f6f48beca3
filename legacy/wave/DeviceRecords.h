// The caller's records as the sound device sees them. A caller's WAVEHDR
// is the device's own record in C clothing: the same size and fields at the
// same offsets, so it is handed over as it stands. Fields that the device
// thread and the caller's thread both touch go through atomic references.
//
// Include before anything that brings in the C header: its flag macros
// share names with the device's constants, which must come first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "WaveApi.h"
// The C header last (see above).
#include "WaveFormat.h"
#include "vexdll.h"

namespace murmex::legacy {

using DeviceHeader = murmex::wave::WAVEHDR;

static_assert(sizeof(WAVEHDR) == sizeof(DeviceHeader) && alignof(WAVEHDR) == alignof(DeviceHeader));
static_assert(offsetof(WAVEHDR, lpData) == offsetof(DeviceHeader, lpData));
static_assert(offsetof(WAVEHDR, dwBufferLength) == offsetof(DeviceHeader, dwBufferLength));
static_assert(offsetof(WAVEHDR, dwBytesRecorded) == offsetof(DeviceHeader, dwBytesRecorded));
static_assert(offsetof(WAVEHDR, dwUser) == offsetof(DeviceHeader, dwUser));
static_assert(offsetof(WAVEHDR, dwFlags) == offsetof(DeviceHeader, dwFlags));
static_assert(offsetof(WAVEHDR, dwLoops) == offsetof(DeviceHeader, dwLoops));
static_assert(offsetof(WAVEHDR, lpNext) == offsetof(DeviceHeader, lpNext));
static_assert(offsetof(WAVEHDR, reserved) == offsetof(DeviceHeader, reserved));

inline DeviceHeader* ToDevice(WAVEHDR* header) { return reinterpret_cast<DeviceHeader*>(header); }
inline DeviceHeader& ToDevice(WAVEHDR& header) { return *ToDevice(&header); }
// The header a callback's first parameter names.
inline WAVEHDR* CallerHeader(std::uintptr_t param) { return reinterpret_cast<WAVEHDR*>(param); }

inline constexpr std::uint32_t kHeaderSize = sizeof(DeviceHeader);

// The caller's handles are the device's, without their type.
inline murmex::wave::HWAVEOUT OutputHandle(HWAVEOUT device) { return static_cast<murmex::wave::HWAVEOUT>(device); }
inline murmex::wave::HWAVEIN InputHandle(HWAVEIN device) { return static_cast<murmex::wave::HWAVEIN>(device); }

// A field of a caller's record that both threads use.
template <class T>
std::atomic_ref<T> Shared(T& field) {
    static_assert(std::atomic_ref<T>::is_always_lock_free);
    return std::atomic_ref<T>(field);
}

// Points the header at `length` bytes of `data` with `recorded` bytes
// recorded; user, loops and flags 0.
inline void SetUpHeader(WAVEHDR& header, char* data, std::uint32_t length, std::uint32_t recorded) {
    header.lpData = data;
    header.dwBufferLength = length;
    header.dwBytesRecorded = recorded;
    header.dwUser = 0;
    header.dwLoops = 0;
    murmex::wave::ChangeFlags(ToDevice(header), ~0u, 0);
}

}  // namespace murmex::legacy
