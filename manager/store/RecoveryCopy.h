// The recovery copy: while a layout that keeps a single copy of its system
// or link block rewrites that block, the new content waits in a free block
// under a header of our own, so that a cut between the erase and the write
// of the block does not take the card's directory or chains with it.
//
// The copy block's first page is the header; the content's pages that hold
// anything but 0xFF follow it in order (a page mask says which), so a block
// of content fits in a block with its header as long as at least one of its
// pages is erased, which every layout's system area leaves.
//
// Header page (numbers little-endian):
//   0   8  magic "MxRcv\x01\xA5\x5A" (neither a system block nor a link
//          block, which starts with "DVR", nor a marker card's message
//          header, which starts with a block number, begins this way)
//   8   4  variant code          12  4  block size
//   16  4  target block          20  4  sequence number (higher is newer)
//   24  4  mask of stored pages  28  4  CRC-32 of the whole content
//   32  4  CRC-32 of bytes 0-31
// The rest of the page is 0xFF; so are bytes 40 and 41, which makes the
// block an invalid system block to any detection that reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace murmex {

inline constexpr const char* kRecoveredDirectoryNotice = "recovered the card's directory from its recovery copy";

struct RecoveryCopyHeader {
    std::uint32_t variantCode = 0;
    std::uint32_t blockSize = 0;
    std::uint32_t targetBlock = 0;
    std::uint32_t sequence = 0;
};

// The block to write, or nothing when the content has no erased page to
// make room for the header (or the header's block size is not the content's).
std::optional<std::vector<std::uint8_t>> EncodeRecoveryCopy(const RecoveryCopyHeader& header,
                                                            std::span<const std::uint8_t> content);

enum class CopyState {
    NotACopy,  // no header of ours, or one that does not fit where it was found
    Torn,      // our header, but the content does not match its CRC
    Valid,
};

struct DecodedCopy {
    CopyState state = CopyState::NotACopy;
    RecoveryCopyHeader header;
    std::vector<std::uint8_t> content;  // the target's new content when Valid
};

// Reads a copy from `bytes` (at least a block; more is ignored) found at
// byte address `address`. Only a header whose variant rewrites in place,
// whose target is a block that variant rewrites and whose own place is a
// message block of that variant is taken for a copy.
DecodedCopy DecodeRecoveryCopy(std::span<const std::uint8_t> bytes, std::uint32_t address);

}  // namespace murmex
