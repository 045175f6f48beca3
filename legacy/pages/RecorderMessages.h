// The marker-format messages on top of the page cache: counting, describing,
// opening, creating and deleting them in the cached block 0. Creating and
// deleting change only the cache; the caller sends the pages and erases the
// blocks in the order its own procedure wants.
//
// A recorder's answers and the cache files are outside data: every entry
// read from them is checked before it is used (a first block or a link
// outside the message blocks 1-1019 ends a walk), and every walk is bounded
// by the card's block count.
#pragma once

#include <cstdint>
#include <span>

#include "PageCache.h"
#include "vexdll.h"

namespace murmex::legacy {

// Entries a folder holds at most; the entry behind the last stays empty.
inline constexpr std::uint32_t kMessagesPerFolder = 99;
// Where a bit-31 folder number asks for a data message.
inline constexpr std::uint32_t kDataMessageFlag = 0x80000000;

class RecorderMessages {
public:
    explicit RecorderMessages(PageCache& cache) : cache_(cache) {}

    std::uint32_t Count(std::uint32_t folder) const;
    std::uint32_t UsedBytes() const;
    std::uint32_t Info(std::uint32_t folder, std::uint32_t slot);
    std::uint32_t Open(std::uint32_t folder, std::uint32_t slot, VrMessage& message);
    std::uint32_t Create(std::uint32_t folder, VrMessage& message, std::span<const std::uint8_t> data);
    std::uint32_t Delete(std::uint32_t folder, std::uint32_t slot, VrMessage& message);

private:
    std::uint16_t Entry(std::uint32_t folder, std::uint32_t slot) const;
    std::uint16_t Link(std::uint32_t block) const;
    void SetLink(std::uint32_t block, std::uint16_t value);
    bool IsBad(std::uint32_t block) const;
    // The slot's first block, when the folder and slot name a message.
    std::uint32_t FirstBlock(std::uint32_t folder, std::uint32_t slot) const;
    // Fills the descriptor from the first page in the work buffer and the chain.
    void Describe(std::uint32_t first, VrMessage& message) const;
    bool ForgetChain(std::uint32_t first, std::uint32_t last, std::uint32_t count);
    bool StoreNewBlocks(const VrMessage& message, std::span<const std::uint8_t> data);

    PageCache& cache_;
};

}  // namespace murmex::legacy
