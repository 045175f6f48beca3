// The clipboard functions' captions and texts, as callers have always seen them.
#pragma once

namespace murmex::legacy {

inline constexpr const char* kCopyCaption = "ClipBoard";
inline constexpr const char* kDiagnosticCaption = "ClipBoardTest";
inline constexpr const char* kOutOfMemory = "Out of memory.";
inline constexpr const char* kSourceBlockUnreadable = "Out of memory. lpClipData";
inline constexpr const char* kTextBlockMissing = "Out of memory. hText";
inline constexpr const char* kClipboardOpened = "Open Clipboard.";

}  // namespace murmex::legacy
