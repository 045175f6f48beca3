// How a marker-format card finds a message's length, from the writer's side:
// which bytes of a message its last block holds, and whether the card's
// length scan gives the message back whole. The DVR format keeps lengths in
// its directory and keeps every message whole.
#pragma once

#include <cstdint>
#include <span>

#include "VariantTable.h"

namespace murmex {

// How many of the last bytes of a message of `length` bytes the length scan
// reads in its last block; 0 on the DVR format.
std::uint32_t MarkerScannedTailBytes(const VariantDescriptor& v, std::uint32_t length);

// Whether a message whose last MarkerScannedTailBytes bytes are `tail` reads
// back with all its bytes.
bool MarkerKeepsWhole(std::span<const std::uint8_t> tail);

}  // namespace murmex
