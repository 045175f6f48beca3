// Mount and write-back: loading the system area into memory and putting the
// directory and link table back on the card.
#include <algorithm>
#include <chrono>

#include "ByteOrder.h"
#include "CardLayout.h"
#include "MarkerFormat.h"
#include "RecoveryCopy.h"

namespace murmex {
namespace {

constexpr std::size_t kModelCodeOffset = 40;
constexpr std::size_t kDvrDirectoryOffset = 512;
constexpr std::size_t kMarkerDirectoryOffset = marker::kDirectoryOffset;
constexpr std::size_t kMarkerBadListOffset = marker::kBadListOffset;
constexpr std::size_t kMarkerBadListEntries = marker::kBadListEntries;
constexpr std::size_t kMarkerLinkSectorBytes = 2 * marker::kLinkEntriesPerSector;
constexpr std::size_t kDvrBadListEntries = 20;

bool ValidSystemBlock(std::span<const std::uint8_t> b) {
    return b[kModelCodeOffset] != 0xFF && b[kModelCodeOffset + 1] != 0xFF;
}

bool HasDvrSignature(std::span<const std::uint8_t> b) { return b[0] == 'D' && b[1] == 'V' && b[2] == 'R'; }

bool MarkerReservedBytesErased(std::span<const std::uint8_t> b) {
    return std::all_of(b.begin() + 17, b.begin() + 80, [](std::uint8_t x) { return x == 0xFF; });
}

}  // namespace

CardLayout::CardLayout(const VariantDescriptor& variant)
    : variant_(variant),
      linkTable_(2 * variant.linkEntries, 0xFF),
      usable_(variant.blockCount, 1),
      directory_(variant) {}

int CardLayout::ReadBlockNumber(std::uint32_t block, std::vector<std::uint8_t>& buffer) const {
    buffer.assign(variant_.blockSize, 0xFF);
    return device_->ReadBlock(Address(block), buffer);
}

void CardLayout::MarkBadBlocks(std::span<const std::uint8_t> list) {
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        const std::uint16_t block = ReadBE16(list, i);
        if (block != 0xFFFF && block < variant_.blockCount) usable_[block] = 0;
    }
}

int CardLayout::Mount(BlockDevice& device) {
    // The device must already read blocks of this layout's size: detection
    // switched 4 MB and 8 MB cards to 8192-byte blocks.
    if (device.GetBlockBytes() != variant_.blockSize) return 0;
    device_ = &device;
    std::fill(usable_.begin(), usable_.end(), 1);
    const int ok = variant_.IsDvr() ? MountDvr(device) : MountMarker(device);
    if (!ok) device_ = nullptr;
    onCardLinks_ = linkTable_;
    onCardDirectory_.assign(directory_.Image().begin(), directory_.Image().end());
    // Copies of different sessions must order by age; the clock gives each
    // session a start above the last one's.
    copySequence_ = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() << 4);
    return ok;
}

int CardLayout::MountDvr(BlockDevice&) {
    std::vector<std::uint8_t> block;
    if (!ReadBlockNumber(0, block)) return 0;
    systemBlock_ = 0;
    if (!ValidSystemBlock(block)) {
        if (!ReadBlockNumber(1, block) || !ValidSystemBlock(block)) return 0;
        systemBlock_ = 1;
    }
    if (block[kModelCodeOffset] != variant_.detectKey) return 0;
    systemArea_ = block;
    std::span<const std::uint8_t> area(block);
    std::copy_n(block.begin() + kDvrDirectoryOffset, variant_.directoryBytes, directory_.Image().begin());
    MarkBadBlocks(area.subspan(0, 2 * kDvrBadListEntries));

    if (!ReadBlockNumber(2, block)) return 0;
    linkBlock_ = 2;
    if (!HasDvrSignature(block)) {
        if (!ReadBlockNumber(3, block) || !HasDvrSignature(block)) return 0;
        linkBlock_ = 3;
    }
    std::copy_n(block.begin(), 2 * variant_.blockCount, linkTable_.begin());
    linkArea_ = block;
    return 1;
}

int CardLayout::MountMarker(BlockDevice&) {
    std::vector<std::uint8_t> block;
    if (!ReadBlockNumber(0, block)) return 0;
    linkBlock_ = systemBlock_ = 0;
    if (!MarkerReservedBytesErased(block)) return 0;
    const std::uint8_t key = block[marker::kMarkerByteOffset];
    const bool unmarkedAccepted = key == 0xFF && (variant_.code == 0xFF000003 || variant_.code == 0xFF000005);
    if (key != variant_.detectKey && !unmarkedAccepted) return 0;
    systemArea_ = block;
    std::copy_n(block.begin() + kMarkerDirectoryOffset, variant_.directoryBytes, directory_.Image().begin());
    MarkBadBlocks(std::span<const std::uint8_t>(block).subspan(kMarkerBadListOffset, 2 * kMarkerBadListEntries));
    for (std::uint32_t k = 0; k < variant_.linkSectors; ++k)
        std::copy_n(block.begin() + marker::LinkSectorOffset(variant_.linkTableStart, k), kMarkerLinkSectorBytes,
                    linkTable_.begin() + kMarkerLinkSectorBytes * k);
    return 1;
}

int CardLayout::WriteBack() {
    if (!device_) return 0;
    // First the link table with the new chains and with the freed ones
    // still in place, then the directory, then the link table without the
    // freed chains. An upload has nothing freed (its table goes first, as
    // the recorders write it), a delete nothing allocated (its directory
    // goes first); a cut anywhere leaves at worst blocks no entry reaches.
    const std::vector<std::uint8_t> kept = LinksKeepingFreedChains();
    // With nothing changed, both areas are rewritten all the same (which
    // also clears a recovery copy a cut left behind).
    const bool rewrite = linkTable_ == onCardLinks_ && DirectoryOnCard();
    if (!variant_.IsDvr()) return PutMarkerBlock(kept, rewrite) && PutMarkerBlock(linkTable_, false);
    return PutLinkTable(kept, rewrite) && PutDirectory(rewrite) && PutLinkTable(linkTable_, false);
}

// The link table in memory, except that blocks freed since the card's
// table was written keep the links the card gives them.
std::vector<std::uint8_t> CardLayout::LinksKeepingFreedChains() const {
    std::vector<std::uint8_t> table = linkTable_;
    for (std::uint32_t b = 0; b < variant_.blockCount; ++b)
        if (Link(b) == kFree) std::copy_n(onCardLinks_.begin() + 2 * b, 2, table.begin() + 2 * b);
    return table;
}

bool CardLayout::DirectoryOnCard() const {
    const auto image = directory_.Image();
    return std::equal(image.begin(), image.end(), onCardDirectory_.begin(), onCardDirectory_.end());
}

int CardLayout::PutLinkTable(const std::vector<std::uint8_t>& table, bool evenIfOnCard) {
    if (table == onCardLinks_ && !evenIfOnCard) return 1;
    const std::uint32_t spare = linkBlock_ == 2 ? 3 : 2;
    if (!WriteBackArea(linkArea_, linkBlock_, spare, 0, std::span(table.data(), 2 * variant_.blockCount))) return 0;
    onCardLinks_ = table;
    return 1;
}

int CardLayout::PutDirectory(bool evenIfOnCard) {
    if (DirectoryOnCard() && !evenIfOnCard) return 1;
    const std::uint32_t spare = systemBlock_ == 0 ? 1 : 0;
    if (!WriteBackArea(systemArea_, systemBlock_, spare, kDvrDirectoryOffset, directory_.Image())) return 0;
    onCardDirectory_.assign(directory_.Image().begin(), directory_.Image().end());
    return 1;
}

// Puts bytes over one area's block at offset `at`. Alternating layouts write
// the new copy to the spare block and then erase the old one, so one
// complete copy is on the card at every moment; the others rewrite in place.
// The block's other bytes come from the copy kept since mount rather than
// from the card: after a write that failed behind its erase, the card holds
// only erased bytes there, and a retry must not make them the new copy.
int CardLayout::WriteBackArea(std::vector<std::uint8_t>& area, std::uint32_t& current, std::uint32_t spare,
                              std::size_t at, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> block = area;
    std::copy(bytes.begin(), bytes.end(), block.begin() + at);
    area = block;
    if (variant_.writeBack == WriteBackScheme::InPlace) return RewriteInPlace(current, block);
    // A power cut between the write and the erase of an earlier write-back can
    // leave the spare holding a copy; programming over it would AND two copies
    // into garbage, so the spare is erased first.
    if (!device_->EraseBlock(Address(spare))) return 0;
    if (!device_->WriteBlock(Address(spare), block)) return 0;
    if (!device_->EraseBlock(Address(current))) return 0;
    current = spare;
    return 1;
}

// Block 0 with the directory in memory and the given link table.
int CardLayout::PutMarkerBlock(const std::vector<std::uint8_t>& table, bool evenIfOnCard) {
    if (table == onCardLinks_ && DirectoryOnCard() && !evenIfOnCard) return 1;
    std::vector<std::uint8_t> block = systemArea_;
    std::copy(directory_.Image().begin(), directory_.Image().end(), block.begin() + kMarkerDirectoryOffset);
    for (std::uint32_t k = 0; k < variant_.linkSectors; ++k)
        std::copy_n(table.begin() + kMarkerLinkSectorBytes * k, kMarkerLinkSectorBytes,
                    block.begin() + marker::LinkSectorOffset(variant_.linkTableStart, k));
    systemArea_ = block;
    if (!RewriteInPlace(0, block)) return 0;
    onCardLinks_ = table;
    onCardDirectory_.assign(directory_.Image().begin(), directory_.Image().end());
    return 1;
}

// The block for a recovery copy: the highest message block that is free both
// in the table the card holds and in the one being written. No chain on the
// card refers to it at any moment of the rewrite, whichever table a cut
// leaves there; allocation, here and in the recorders, takes the lowest free
// block, so it is the last block anything would claim; and the copy is
// erased when the rewrite is done, so the block is as erased as any other
// free block before a recorder or a later job writes to it. 0 when the card
// has no such block.
std::uint32_t CardLayout::RecoveryBlock() const {
    for (std::uint32_t b = variant_.blockCount; b-- > variant_.FirstAllocatable();)
        if (IsFree(b) && ReadBE16(onCardLinks_, 2 * b) == kFree) return b;
    return 0;
}

// Rewrites a block that has no second place on the card. Its new content
// first goes into a recovery copy, so a cut between the erase and the write
// leaves the content on the card for the next mount to restore; the copy is
// erased once the block is written. A card with no free block (or a block
// without an erased page to spare for the copy's header) is rewritten
// without one.
int CardLayout::RewriteInPlace(std::uint32_t target, std::span<const std::uint8_t> block) {
    const std::uint32_t copyBlock = recoveryCopies_ ? RecoveryBlock() : 0;
    const auto copy = copyBlock ? EncodeRecoveryCopy({variant_.code, variant_.blockSize, target, ++copySequence_}, block)
                                : std::nullopt;
    if (copy && !(device_->EraseBlock(Address(copyBlock)) && device_->WriteBlock(Address(copyBlock), *copy))) return 0;
    if (!device_->EraseBlock(Address(target)) || !device_->WriteBlock(Address(target), block)) return 0;
    return copy ? device_->EraseBlock(Address(copyBlock)) : 1;
}

}  // namespace murmex
