// Finding and restoring a recovery copy (RecoveryCopy.h) on a card whose
// system area does not mount. The copy sits in the highest free block, so
// the card is read from its last block downwards; every read is a whole
// block (the device reads no less), and the scan runs only on a card that
// failed to mount.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "BlockDevice.h"
#include "RecoveryCopy.h"

namespace murmex {

struct FoundCopy {
    std::uint32_t address = 0;  // byte address of the copy block
    DecodedCopy copy;
};

struct CopyScan {
    std::optional<FoundCopy> valid;  // the newest whole copy
    std::vector<FoundCopy> torn;     // our headers over content that does not match
};

// Reads the card with 16384-byte blocks (the size the device is opened
// with, and the one it is left at) and looks at both halves of each.
CopyScan ScanForRecoveryCopies(BlockDevice& device);

// Writes the copy's content over its target, then erases the copy.
// Leaves the device at 16384-byte blocks for a fresh detection.
bool RestoreRecoveryCopy(BlockDevice& device, const FoundCopy& found);

// Erases a copy block (a torn or leftover one); the device is left at
// 16384-byte blocks.
bool EraseRecoveryCopy(BlockDevice& device, const FoundCopy& found);

}  // namespace murmex
