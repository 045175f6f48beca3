// Whole sounds are held in buffers of hundreds of megabytes that are written
// once, front to back, right after they are allocated. Backed by huge pages
// they cost a page fault every 2 MB instead of every 4 KB.
#pragma once

#include <cstdint>
#include <span>

namespace murmex::legacy {

// Asks for huge pages on the 2 MB-aligned part of a buffer not yet written.
// Only a hint: the contents and what may be done with the buffer stay as
// they are.
void AdviseHugePages(std::span<std::uint8_t> buffer);

}  // namespace murmex::legacy
