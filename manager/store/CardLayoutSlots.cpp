// Queries on folders and slots: where a message starts, its description,
// its PC file name, and slot removal.
#include <algorithm>
#include <cstdio>

#include "CardLayout.h"
#include "ErasedRun.h"
#include "MarkerFormat.h"

namespace murmex {
namespace {

// Bytes of the message header at the start of a marker message's first block; the length sum below
// takes them back out, since they are not message data.
constexpr std::size_t kMarkerHeaderBytes = marker::kHeaderBytes;
// Upper bound on the header's sector count; a header that claims more is not taken as a message.
constexpr std::uint8_t kMaxMarkerSectorCount = 32;

// A stored name becomes part of a PC file name: keep it to one path
// component with no control characters.
std::string SafeFileNamePart(std::string name) {
    for (char& ch : name)
        if (ch == '/' || ch == 0x7F || static_cast<unsigned char>(ch) < 0x20) ch = '_';
    // After the character swap a name of "." or ".." would still be a relative directory, so it
    // becomes "_".
    if (name == "." || name == "..") name = "_";
    return name;
}

}  // namespace

// Returns 0 for a slot past the folder's end or an empty slot; otherwise the byte address of the
// slot's first block.
std::uint32_t CardLayout::GetFirstBlockAddress(std::uint32_t folder, std::uint32_t slot) const {
    if (slot >= GetSlotCount(folder) || directory_.IsEmpty(folder, slot)) return 0;
    return Address(directory_.FirstBlock(folder, slot));
}

std::optional<StoredMessage> CardLayout::GetMessageInfo(std::uint32_t folder, std::uint32_t slot) const {
    if (slot >= GetSlotCount(folder) || directory_.IsEmpty(folder, slot) || !device_) return std::nullopt;
    if (!variant_.IsDvr()) return MarkerMessageInfo(folder, slot);
    const SlotEntry e = directory_.Decode(folder, slot);
    if (!e.typeValid) return std::nullopt;
    StoredMessage m;
    m.type = e.type;
    // On Generation0 the entry names its last block, so ChainLength counts up to that block; other
    // encodings follow the chain until kFree.
    const std::uint32_t last = variant_.encoding == DirectoryEncoding::Generation0 ? e.lastBlock : kFree;
    // Every block but the last is full, and the last holds whole 512-byte sectors plus a partial
    // one: 3 blocks of 16384 with 2 sectors and 100 bytes give 2*16384 + 1024 + 100 = 33892.
    m.length = (ChainLength(e.firstBlock, last) - 1) * variant_.blockSize + e.sectorCount * 512u + e.lastSectorBytes;
    m.stamp = e.stamp;
    // Only Generation0 stores a duration; other encodings derive it by dividing the byte length by
    // the type's rate.
    m.seconds = variant_.encoding == DirectoryEncoding::Generation0 ? e.storedSeconds : m.length / RateFor(m.type);
    return m;
}

std::optional<StoredMessage> CardLayout::MarkerMessageInfo(std::uint32_t folder, std::uint32_t slot) const {
    const std::uint32_t first = directory_.FirstBlock(folder, slot);
    if (first >= variant_.blockCount) return std::nullopt;
    std::vector<std::uint8_t> header;
    if (!ReadBlockNumber(first, header)) return std::nullopt;
    const marker::MessageHeader h = marker::DecodeHeader(header);
    const std::uint32_t last = h.lastBlock;
    const std::uint32_t blocks = h.blockCount;
    // The header is the card's word about the length; refuse one that could
    // not describe a chain on this card.
    if (h.sectors > kMaxMarkerSectorCount || blocks == 0 || blocks > variant_.blockCount ||
        last >= variant_.blockCount)
        return std::nullopt;
    StoredMessage m;
    m.type = h.type;
    m.seconds = h.seconds;
    std::vector<std::uint8_t> tail;
    // A one-block message ends in the block already read, so it is not read a second time.
    if (last == first)
        tail = header;
    else if (!ReadBlockNumber(last, tail))
        return std::nullopt;
    // q is where the erased run in the last block starts, which is where the data ends; in a
    // one-block chain the scan starts past the header so that header bytes are not taken for data.
    const auto q = static_cast<std::uint32_t>(ErasedRunStart(tail, blocks <= 1 ? kMarkerHeaderBytes : 0));
    // With two blocks of 16384 and the erased run starting at 1000 in the last, length is 16384 +
    // 1000 minus the header bytes.
    m.length = (blocks - 1) * variant_.blockSize + q - static_cast<std::uint32_t>(kMarkerHeaderBytes);
    return m;
}

// Always reports 1, whatever the directory did with the slot.
int CardLayout::RemoveSlot(std::uint32_t folder, std::uint32_t slot) {
    directory_.RemoveSlot(folder, slot);
    return 1;
}

std::string CardLayout::GetMessageFileName(std::uint32_t folder, std::uint32_t slot) const {
    // The marker format names folders by letter, the picture folder too (MsgD001.jpg).
    const std::string folderPart =
        variant_.IsDvr() ? GetFolderName(folder) : std::string(1, static_cast<char>('A' + folder));
    char base[32];
    // Slot numbers count from 1 with three digits: folder B, slot 4 becomes "MsgB005".
    std::snprintf(base, sizeof base, "Msg%s%03u", folderPart.c_str(), static_cast<unsigned>(slot + 1));
    const char* extension = !variant_.speechWav ? ".mxd" : directory_.IsPictureFolder(folder) ? ".jpg" : ".wav";
    const std::string plain = std::string(base) + extension;

    // The plain name stands whenever the slot has no message or its first block cannot be read.
    if (slot >= GetSlotCount(folder) || directory_.IsEmpty(folder, slot) || !device_) return plain;
    const bool dvrData = variant_.IsDvr() && directory_.EntryMarksData(folder, slot);
    if (variant_.IsDvr() && !dvrData) return plain;
    const std::uint32_t first = directory_.FirstBlock(folder, slot);
    if (first >= variant_.blockCount) return plain;
    std::vector<std::uint8_t> block;
    if (!ReadBlockNumber(first, block)) return plain;
    // On the marker format, bit 7 of byte 2 of the first block says whether a stored name follows.
    if (!variant_.IsDvr() && !(block[2] & 0x80)) return plain;
    const std::size_t at = variant_.HeaderOffset();
    // Four 0xFF bytes at the header offset mean the field was never written, so no name is
    // present.
    if (std::all_of(block.begin() + at, block.begin() + at + 4, [](std::uint8_t b) { return b == 0xFF; }))
        return plain;
    const auto nameBegin = block.begin() + at + 4;
    // The name runs to the first zero byte, or to the end of the block when there is none.
    const auto nameEnd = std::find(nameBegin, block.end(), std::uint8_t{0});
    // A named file gets no extension: "MsgB005-" followed by the cleaned name.
    return std::string(base) + "-" + SafeFileNamePart(std::string(nameBegin, nameEnd));
}

std::uint8_t CardLayout::GetRecordKind(std::uint32_t folder, std::uint32_t slot) const {
    return directory_.RecordKind(folder, slot);
}

}  // namespace murmex
