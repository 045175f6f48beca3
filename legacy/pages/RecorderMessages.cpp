#include "RecorderMessages.h"

#include <algorithm>
#include <bitset>

#include "ByteOrder.h"
#include "MarkerFormat.h"
#include "PageResults.h"

namespace murmex::legacy {
namespace {

const marker::Geometry& kCard = marker::kRecorderCard;
constexpr std::uint32_t kFolderMask = 0x00FFFFFF;  // the top byte of a folder number is ignored
constexpr std::uint32_t kDataType = 0x80;
constexpr std::uint32_t kDataInfoBase = 0x70000000;
// Bytes in use on an empty recorder: block 0 and the four blocks the recorder keeps for itself.
constexpr std::uint32_t kSystemBytes = 81920;
// A delete moves this many entries of the folder down, whatever the folder holds.
constexpr std::uint32_t kEntriesMovedOnDelete = 100;
constexpr std::size_t kNameOffset = 8;
constexpr std::size_t kNameBytes = sizeof(VrMessage{}.name);
constexpr std::uint32_t kDescriptorBlocks = sizeof(VrMessage{}.blocks) / sizeof(VrMessage{}.blocks[0]);

bool IsMessageBlock(std::uint32_t block) { return block >= 1 && block < kCard.blockCount; }

std::uint32_t Address(std::uint32_t block) { return block * kBlockBytes; }

}  // namespace

std::uint16_t RecorderMessages::Entry(std::uint32_t folder, std::uint32_t slot) const {
    return ReadBE16(cache_.BlockZero(), marker::kDirectoryOffset + marker::DirectoryEntryOffset(folder, slot, false));
}

std::uint16_t RecorderMessages::Link(std::uint32_t block) const {
    return ReadBE16(cache_.BlockZero(), marker::LinkEntryOffset(kCard.LinkTableStart(), block));
}

void RecorderMessages::SetLink(std::uint32_t block, std::uint16_t value) {
    WriteBE16(cache_.BlockZero(), marker::LinkEntryOffset(kCard.LinkTableStart(), block), value);
}

bool RecorderMessages::IsBad(std::uint32_t block) const {
    const auto zero = cache_.BlockZero();
    for (std::size_t i = 0; i < marker::kBadListEntries; ++i)
        if (ReadBE16(zero, marker::kBadListOffset + 2 * i) == block) return true;
    return false;
}

// Entries are counted up to the first that names no message block. The
// library's own test of an empty entry is both bytes 0xFF (the store looks
// at the first byte only); any other entry outside blocks 1-1019 cannot be a
// message either, and a folder holds 99 at most.
std::uint32_t RecorderMessages::Count(std::uint32_t folder) const {
    if (folder >= kCard.folderCount) return 0;
    std::uint32_t count = 0;
    while (count < kMessagesPerFolder && IsMessageBlock(Entry(folder, count))) ++count;
    return count;
}

std::uint32_t RecorderMessages::FirstBlock(std::uint32_t folder, std::uint32_t slot) const {
    return slot < Count(folder) ? Entry(folder, slot) : 0;
}

std::uint32_t RecorderMessages::UsedBytes() const {
    std::uint32_t used = kSystemBytes;
    for (std::uint32_t b = 1; b < kCard.blockCount; ++b)
        if (Link(b) != marker::kFree) used += kBlockBytes;
    return used;
}

bool RecorderMessages::ForgetChain(std::uint32_t first, std::uint32_t last, std::uint32_t count) {
    std::uint32_t block = first;
    for (std::uint32_t i = 0; i < std::max(count, 1u); ++i) {
        if (!cache_.ForgetBlock(block)) return false;
        const std::uint32_t next = Link(block);
        if (block == last || !IsMessageBlock(next)) break;
        block = next;
    }
    return true;
}

std::uint32_t RecorderMessages::Info(std::uint32_t folder, std::uint32_t slot) {
    const std::uint32_t first = FirstBlock(folder & kFolderMask, slot);
    Page page;
    const std::uint32_t fetched = first ? cache_.CompPage(Address(first), page) : 0;
    if (!IsPageSuccess(fetched)) return kPageServed;
    const marker::MessageHeader h = marker::DecodeHeader(page);
    if (h.blockCount >= kCard.blockCount) return kPageServed;
    // A header that changed makes the whole message stale in the cache:
    // later reads fetch it afresh.
    if (fetched == kPageChanged && !ForgetChain(first, h.lastBlock, h.blockCount)) return kPageServed;
    return (h.type & kDataType) ? kDataInfoBase + h.blockCount * kBlockBytes : h.seconds + 1u;
}

// The library gives a message's length as its blocks and sectors byte (the
// store finds the end of the data in the last block instead).
void RecorderMessages::Describe(std::uint32_t first, VrMessage& message) const {
    const auto page = cache_.Work().first(kPageBytes);
    const marker::MessageHeader h = marker::DecodeHeader(page);
    std::fill(std::begin(message.blocks), std::end(message.blocks), 0u);
    message.sectors = h.sectors;
    message.seconds = h.seconds;
    message.type = h.type;
    std::fill(std::begin(message.name), std::end(message.name), std::uint8_t{0});
    if (h.type & kDataType) std::copy_n(page.begin() + kNameOffset, kNameBytes, std::begin(message.name));
    // The chain as the link table has it, up to the header's last block and
    // block count, never into a block twice. The count is of the blocks
    // listed, so that a damaged chain never sends a caller into blocks that
    // are not the message's.
    std::uint32_t count = 1, block = first;
    message.blocks[0] = first;
    std::bitset<kDescriptorBlocks> listed;
    listed.set(first);
    const std::uint32_t wanted = std::min<std::uint32_t>(h.blockCount, kDescriptorBlocks);
    while (block != h.lastBlock && count < wanted) {
        const std::uint32_t next = Link(block);
        if (!IsMessageBlock(next) || listed.test(next)) break;
        listed.set(next);
        message.blocks[count++] = next;
        block = next;
    }
    message.count = count;
}

std::uint32_t RecorderMessages::Open(std::uint32_t folder, std::uint32_t slot, VrMessage& message) {
    const std::uint32_t first = FirstBlock(folder & kFolderMask, slot);
    if (!first || !IsPageSuccess(cache_.ReadPage(Address(first), cache_.Work().first<kPageBytes>())))
        return kPageServed;
    Describe(first, message);
    // The library reports a message one second longer than its header says.
    message.seconds += 1;
    return 0;
}

bool RecorderMessages::StoreNewBlocks(const VrMessage& message, std::span<const std::uint8_t> data) {
    // Out of sync on the disk before any of their pages changes in the cache.
    for (std::uint32_t i = 0; i < message.count; ++i)
        if (!cache_.ForgetBlock(message.blocks[i])) return false;
    const auto work = cache_.Work();
    std::size_t taken = 0;
    for (std::uint32_t i = 0; i < message.count; ++i) {
        std::fill(work.begin(), work.end(), std::uint8_t{0xFF});
        std::size_t at = 0;
        if (i == 0) {
            marker::EncodeHeader({static_cast<std::uint16_t>(message.blocks[message.count - 1]), message.type,
                                  static_cast<std::uint16_t>(message.count), static_cast<std::uint16_t>(message.seconds),
                                  static_cast<std::uint8_t>(message.sectors)},
                                 work);
            at = marker::kHeaderBytes;
        }
        const std::size_t n = std::min(work.size() - at, data.size() - taken);
        std::copy_n(data.begin() + taken, n, work.begin() + at);
        taken += n;
        if (!cache_.StoreOwn(Address(message.blocks[i]), work)) return false;
    }
    return true;
}

std::uint32_t RecorderMessages::Create(std::uint32_t folder, VrMessage& message, std::span<const std::uint8_t> data) {
    const bool isData = folder & kDataMessageFlag;
    folder &= ~kDataMessageFlag;
    // A full folder takes no 100th message: the entry behind the last stays empty.
    const std::uint32_t slot = Count(folder);
    message.blocks[0] = 0;
    message.count = 0;
    if (folder >= kCard.folderCount || slot >= kMessagesPerFolder) return kPageChanged;
    message.type = isData ? kDataType : 0;
    message.seconds = isData ? 0 : static_cast<std::uint32_t>(data.size() / 1067);
    message.sectors = marker::SectorsByte(static_cast<std::uint32_t>(data.size()));
    // Every block the message needs is taken up front, lowest first, past
    // the bad blocks the card lists.
    const std::uint64_t needed = marker::BlocksFor(static_cast<std::uint32_t>(data.size()));
    std::uint32_t taken = 0;
    for (std::uint32_t b = 1; b < kCard.blockCount && taken < needed; ++b)
        if (Link(b) == marker::kFree && !IsBad(b)) message.blocks[taken++] = b;
    if (taken < needed) {
        message.blocks[0] = 0;
        return kPageChanged;
    }
    message.count = taken;
    if (!StoreNewBlocks(message, data)) return kCacheFileFailure;
    WriteBE16(cache_.BlockZero(), marker::kDirectoryOffset + marker::DirectoryEntryOffset(folder, slot, false),
              static_cast<std::uint16_t>(message.blocks[0]));
    for (std::uint32_t i = 0; i + 1 < taken; ++i) SetLink(message.blocks[i], static_cast<std::uint16_t>(message.blocks[i + 1]));
    SetLink(message.blocks[taken - 1], marker::kChainEnd);
    return cache_.StoreBlockZero() ? 0 : kCacheFileFailure;
}

std::uint32_t RecorderMessages::Delete(std::uint32_t folder, std::uint32_t slot, VrMessage& message) {
    folder &= kFolderMask;
    const std::uint32_t first = FirstBlock(folder, slot);
    if (!first || !IsPageSuccess(cache_.ReadPage(Address(first), cache_.Work().first<kPageBytes>())))
        return kPageServed;
    Describe(first, message);
    std::fill(std::begin(message.name), std::end(message.name), std::uint8_t{0});
    // All of block 0 is to be sent again; its bits go before it changes.
    if (!cache_.ForgetBlock(0)) return kCacheFileFailure;
    for (std::uint32_t i = 0; i < message.count; ++i) SetLink(message.blocks[i], marker::kFree);
    // The library moves the next 100 entries down one, whatever the folder
    // holds (the entry 100 behind stays as it is).
    for (std::uint32_t i = slot; i < slot + kEntriesMovedOnDelete; ++i)
        WriteBE16(cache_.BlockZero(), marker::kDirectoryOffset + marker::DirectoryEntryOffset(folder, i, false),
                  Entry(folder, i + 1));
    if (!cache_.StoreBlockZero() || !cache_.SaveBits(0, 1)) return kCacheFileFailure;
    // The freed blocks read as erased in the cache; pages that change lose
    // their bits, as the recorder keeps the old content until it erases them.
    const std::vector<std::uint8_t> erased(kBlockBytes, 0xFF);
    for (std::uint32_t i = 1; i < message.count; ++i)
        if (!cache_.StoreOwn(Address(message.blocks[i]), erased)) return kCacheFileFailure;
    return 0;
}

}  // namespace murmex::legacy
