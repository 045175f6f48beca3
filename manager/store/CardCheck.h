// A read-only check of a card's system area against its blocks, for every
// layout variant: what mount makes of the card, spare copies of the system
// area, slots and their chains (blocks shared, loops, links off the card or
// into free blocks), lengths against chains, erased message blocks, linked
// blocks that no slot reaches, free blocks that still hold data, and
// recovery copies of the system area left by a write-back that was cut.
//
// Each finding says what the repair (CardRepair.h) would do about it; the
// check itself never writes. Every walk is bounded by the card's block
// count and every block is read at most a few times, whatever the card holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BlockDevice.h"
#include "CMessageStore.h"
#include "StoredName.h"

namespace murmex {

enum class FindingKind {
    SystemAreaLost,       // the card does not mount
    SpareCopy,            // alternating layouts: the unused system or link block holds data
    HiddenSlot,           // a used slot behind an empty one, which the listing never reaches
    SpareEntryUsed,       // the entry after a folder's last slot, which must stay empty, is not
    SlotOutsideCard,      // a slot's first block lies outside the message blocks
    SlotOnFreeBlock,      // a slot's first block is free in the link table
    BadLink,              // a chain links back (a loop), off the card, or into a free or bad block
    CrossLinked,          // two chains claim the same blocks
    LengthMismatch,       // the slot's or header's length fields disagree with the chain
    MessageErased,        // every block of a message is erased: nothing of it is left
    MessagePartlyErased,  // some blocks of a message are erased
    LostChain,            // linked blocks that no slot reaches
    FreeNotErased,        // free blocks that hold data
    ReadFailed,           // a block the check needed could not be read
    RecoveryCopy,         // a free block holds a recovery copy of the system or link block
};

// What the repair does about a finding.
enum class RepairAction {
    None,           // nothing can be done without guessing or touching an intact message
    EraseBlocks,    // erase `blocks` on the card (they belong to nothing)
    RemoveSlot,     // remove the slot (or clear the spare entry); its blocks stay as they are
    RemoveMessage,  // remove the slot and free `blocks` (its chain, erased already)
    FreeBlocks,     // free `blocks` in the link table and erase them
    RestoreCopy,    // put the recovery copy in `blocks` back over its target, then erase it
};

struct SlotRef {
    std::uint32_t folder = 0;
    std::uint32_t slot = 0;
    std::string fileName;  // as the listing names it
};

struct Finding {
    FindingKind kind;
    std::string text;                    // one line for people
    std::vector<std::uint32_t> blocks;   // the blocks concerned, ascending
    std::optional<SlotRef> slot;         // the message concerned, if any
    RepairAction repair = RepairAction::None;
};

struct CheckReport {
    std::uint32_t variantCode = 0;  // as detected; 0 when not recognised
    bool mounted = false;
    std::uint32_t blockCount = 0;
    std::uint32_t blockSize = 0;
    std::uint32_t messages = 0;    // used slots, hidden ones included
    std::uint32_t freeBlocks = 0;  // as the store counts them
    std::vector<Finding> findings;

    bool Clean() const { return findings.empty(); }
    std::size_t Repairable() const;
};

// Checks the card the store was last mounted on (or failed to mount on):
// `device` is that card. Message names in the report are decoded with `names`.
CheckReport CheckCard(const CMessageStore& store, BlockDevice& device, const StoredNameCodec& names = {});

// Connects afresh the way the manager does (16384-byte blocks, then
// detection), mounts `store` and checks.
CheckReport MountAndCheck(CMessageStore& store, BlockDevice& device, TwoModeQuestion& question,
                          const StoredNameCodec& names = {});

// "free-not-erased" and the like, for machine-readable output.
const char* FindingKindName(FindingKind kind);
const char* RepairActionName(RepairAction action);

// "12-15, 20": ascending block numbers as runs.
std::string BlockRunsText(const std::vector<std::uint32_t>& blocks);

}  // namespace murmex
