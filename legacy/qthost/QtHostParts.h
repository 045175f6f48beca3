// The members of the Qt host record, each over one Qt service.
#pragma once

#include <cstdint>

#include "vexdll.h"

namespace murmex::legacy::qthost {

// Each function has the signature of a VexHostOps member, and each ignores its context.
void ShowMessageBox(void* context, VexWindow owner, const char* caption, const char* text);
// A count of 0, or only empty rectangles, shape the window to one pixel outside itself.
void SetWindowMask(void* context, VexWindow window, const VexRect* rects, std::uint32_t count);

// All clipboard calls answer -1 without a GUI application.
std::int32_t PutClipboardWave(void* context, VexWindow owner, const std::uint8_t* image, std::uint32_t length);
std::int32_t GetClipboardWave(void* context, VexWindow owner, std::uint8_t** image, std::uint32_t* length);
void FreeClipboardWave(void* context, std::uint8_t* image);
// each gets eachContext back unchanged.
std::int32_t ListClipboardFormats(void* context, VexWindow owner,
                                  void (*each)(void* eachContext, std::uint32_t number, const char* name),
                                  void* eachContext);

}  // namespace murmex::legacy::qthost
