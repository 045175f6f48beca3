// NT-style status codes, the currency between the device manager, the
// drivers and the USB access library.
#pragma once

#include <cstdint>

namespace murmex::usb {

using NtStatus = std::uint32_t;

// Zero is the only success value here; every other constant starts with 0xC, so NtSuccess rejects
// each of them.
inline constexpr NtStatus kStatusSuccess = 0x00000000;
inline constexpr NtStatus kStatusUnsuccessful = 0xC0000001;
inline constexpr NtStatus kStatusInvalidHandle = 0xC0000008;
inline constexpr NtStatus kStatusInvalidParameter = 0xC000000D;
inline constexpr NtStatus kStatusDeviceNotConnected = 0xC000009D;
inline constexpr NtStatus kStatusDeviceNotReady = 0xC00000A3;
inline constexpr NtStatus kStatusIoTimeout = 0xC00000B5;
inline constexpr NtStatus kStatusDataOverrun = 0xC000003C;
inline constexpr NtStatus kStatusDeletePending = 0xC0000056;
inline constexpr NtStatus kStatusInsufficientResources = 0xC000009A;
inline constexpr NtStatus kStatusDeviceDataError = 0xC000009C;
inline constexpr NtStatus kStatusCancelled = 0xC0000120;
inline constexpr NtStatus kStatusNotSupported = 0xC00000BB;

// Success is judged by the top bit alone: any value below 0x80000000 passes, not just
// kStatusSuccess.
inline constexpr bool NtSuccess(NtStatus status) { return status < 0x80000000u; }

}  // namespace murmex::usb
