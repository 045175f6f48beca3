// The link's message boxes, worded as the library always worded them.
#pragma once

#include <string_view>

namespace murmex::legacy::link_texts {

// ShowMessage shows these exactly as written, so any edit here changes what the user reads.
inline constexpr std::string_view kDllError = "DLL Error";
inline constexpr std::string_view kUsbError = "USB Error";
inline constexpr std::string_view kPortDriver = "Port Driver";

// Each call pairs one of these texts with a caption.
inline constexpr std::string_view kNoKvcard = "No such kvcard.dll";
inline constexpr std::string_view kFunctionNotFound = "Function not found.";
inline constexpr std::string_view kNoUsbDriver = "No such USB Driver.";
inline constexpr std::string_view kModeFailed = "Memory Device Setting fales.";
inline constexpr std::string_view kClock12Failed = "USB 12Mhz Setting fales.";
inline constexpr std::string_view kClock6Failed = "USB 6Mhz Setting fales.";
inline constexpr std::string_view kClock400Failed = "USB 400Khz Setting fales.";
// Shown under kDllError when a USB-mode call asks to send on a port; the read text likewise for
// receiving.
inline constexpr std::string_view kWritePortFailed = "Function error : Write port.";
inline constexpr std::string_view kReadPortFailed = "Function error : Read port.";
// Shown under kPortDriver when resynchronising fails to set up the port in any mode but direct.
inline constexpr std::string_view kNoPortDriver = "Cannot found Port Driver.";

}  // namespace murmex::legacy::link_texts
