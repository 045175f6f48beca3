// The process's one recorder cache (the library's state is process-wide, one
// caller thread at a time) and the calls that open and close it.
#pragma once

#include <cstdint>
#include <string>

#include "PageCache.h"
#include "RecorderMessages.h"

namespace murmex::legacy {

PageCache& RecorderCache();
RecorderMessages& RecorderMessageStore();

// 0; 8 when a cache file cannot be opened; 256 + k when page k of block 0
// cannot be fetched; 4096 when the card bridge cannot be bound.
std::uint32_t OpenRecorder(const std::string& imagePath, const std::string& checkPath);
void CloseRecorder();

// A test aid: a card image's pages copied into the cache image (the bits
// stay as they are: the caller says the card is that image), then block 0
// reloaded. 0, or 8 when a file cannot be read or written.
std::uint32_t CopyCardImageIntoCache(const std::string& cardImagePath);

}  // namespace murmex::legacy
