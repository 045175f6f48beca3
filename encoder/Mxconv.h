// The encoder library "mxconv.dll" as its callers bind it: loaded by name,
// its entry points looked up by these names and called through these types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace murmex {

inline constexpr const char* kMxconvLibraryName = "mxconv.dll";
inline constexpr const char* kEncodeToMxdName = "EncodeToMXD";
inline constexpr const char* kMxconvSetNotifierName = "MxconvSetNotifier";
inline constexpr const char* kMxconvSetMessageBoxName = "MxconvSetMessageBox";

// Encodes a WAV file into an SP-mode MXD file ("MXTS"). cancel and progress
// may be null; progress gets thousandths (0-1000). When window is given,
// every progress update is followed by a call of the registered notifier
// with window, message, wParam and lParam as passed in. 1 when the file was
// encoded or the caller cancelled, 0 on failure.
using EncodeToMxdFn = int(const char* input, const char* output, int* cancel, int* progress, void* window,
                          std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

// Stands in for posting a window message: called synchronously on the
// encoding thread.
using MxconvNotifyFn = void(void* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Registers the notifier for all later calls; null removes it.
using MxconvSetNotifierFn = void(MxconvNotifyFn* notifier);

// Optional: shows the library's message boxes (no owner window; caption may
// be empty), called synchronously on the encoding thread. Without one they go
// to stderr. `translate` hands back the boxes' texts in the user's language
// (Texts.h); null keeps English.
using MxconvMessageBoxFn = void(const char* caption, const char* text);
using MxconvTranslateFn = std::string(int textNumber, std::string_view english);
// Registers both for all later calls; null removes them.
using MxconvSetMessageBoxFn = void(MxconvMessageBoxFn* show, MxconvTranslateFn* translate);

}  // namespace murmex
