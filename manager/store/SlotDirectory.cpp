/*
 * Keeps the card's directory area as a byte image, initially all 0xFF, and reads and writes
 * fixed-size entries in it by folder and slot. EntryOffset places an entry with the layout formula
 * of the variant's encoding and refuses any entry that would run past the image. Every method that
 * touches entry bytes goes through it, so an out-of-range slot yields an empty span. Decode and
 * Encode turn entry bytes into a SlotEntry and back. An entry whose marking byte is 0xFF counts as
 * empty, and RemoveSlot keeps a folder's messages packed from slot 0.
 */
#include "SlotDirectory.h"

#include <algorithm>

#include "ByteOrder.h"
#include "MarkerFormat.h"

namespace murmex {
namespace {

constexpr std::uint32_t kSlotsPerFolder = 99;
constexpr std::uint32_t kPictureSlots = 255;

}  // namespace

SlotDirectory::SlotDirectory(const VariantDescriptor& variant)
    : variant_(variant), image_(variant.directoryBytes, 0xFF) {}

// Entry widths are two bytes for the marker layout, 20 for generation 0, and 10 for generations 1
// and 2.
std::uint32_t SlotDirectory::EntrySize() const {
    switch (variant_.encoding) {
        case DirectoryEncoding::Marker: return 2;
        case DirectoryEncoding::Generation0: return 20;
        default: return 10;
    }
}

bool SlotDirectory::IsPictureFolder(std::uint32_t folder) const {
    // Only folder 3 is the picture folder, and only on variants that have one; it takes 255 slots
    // instead of 99.
    return variant_.pictureFolder && folder == 3;
}

std::uint32_t SlotDirectory::SlotCount(std::uint32_t folder) const {
    if (folder >= FolderCount()) return 0;
    return IsPictureFolder(folder) ? kPictureSlots : kSlotsPerFolder;
}

std::string SlotDirectory::FolderName(std::uint32_t folder) const {
    if (folder >= FolderCount()) return {};
    if (IsPictureFolder(folder)) return "Pic";
    // Other folders are named by letter from their index: 0 is "A", 2 is "C".
    return std::string(1, static_cast<char>('A' + folder));
}

std::optional<std::size_t> SlotDirectory::EntryOffset(std::uint32_t folder, std::uint32_t i) const {
    if (folder >= FolderCount() || i > SlotCount(folder)) return std::nullopt;
    std::size_t offset = 0;
    switch (variant_.encoding) {
        case DirectoryEncoding::Marker:
            offset = marker::DirectoryEntryOffset(folder, i, IsPictureFolder(folder));
            break;
        case DirectoryEncoding::Generation0:
            // Generation 0 gives each folder 2048 bytes, in 512-byte sectors of 25 entries. Folder
            // 1, slot 30 lands at 2048 + 512 + 20*5 = 2660, and the last 12 bytes of each sector
            // hold no entry.
            offset = 2048 * folder + 512 * (i / 25) + 20 * (i % 25);
            break;
        case DirectoryEncoding::Generation1:
        case DirectoryEncoding::Generation2:
            // Generations 1 and 2 give each folder 1024 bytes, as two sectors of 50 ten-byte
            // entries. Folder 2, slot 73 lands at 2048 + 512 + 230 = 2790.
            offset = 1024 * folder + 512 * (i / 50) + 10 * (i % 50);
            break;
    }
    // This final check holds for every encoding, so Entry never hands out a span past the
    // directory bytes.
    if (offset + EntrySize() > image_.size()) return std::nullopt;
    return offset;
}

std::span<const std::uint8_t> SlotDirectory::Entry(std::uint32_t folder, std::uint32_t position) const {
    const auto offset = EntryOffset(folder, position);
    if (!offset) return {};
    return std::span<const std::uint8_t>(image_).subspan(*offset, EntrySize());
}

std::span<std::uint8_t> SlotDirectory::Entry(std::uint32_t folder, std::uint32_t position) {
    const auto offset = EntryOffset(folder, position);
    if (!offset) return {};
    return std::span<std::uint8_t>(image_).subspan(*offset, EntrySize());
}

bool SlotDirectory::IsEmpty(std::uint32_t folder, std::uint32_t slot) const {
    const auto e = Entry(folder, slot);
    // A slot outside the folder or the image counts as empty.
    if (e.empty()) return true;
    // Generation 2 uses every value of byte 0, so only the block number's high byte marks an empty slot.
    return variant_.encoding == DirectoryEncoding::Generation2 ? e[1] == 0xFF : e[0] == 0xFF;
}

std::uint32_t SlotDirectory::MessageCount(std::uint32_t folder) const {
    const std::uint32_t slots = SlotCount(folder);
    std::uint32_t count = 0;
    while (count < slots && !IsEmpty(folder, count)) ++count;
    return count;
}

std::optional<std::uint32_t> SlotDirectory::FindEmptySlot(std::uint32_t folder) const {
    const std::uint32_t slots = SlotCount(folder);
    for (std::uint32_t i = 0; i < slots; ++i)
        if (IsEmpty(folder, i)) return i;
    return std::nullopt;
}

std::uint16_t SlotDirectory::FirstBlock(std::uint32_t folder, std::uint32_t slot) const {
    const auto e = Entry(folder, slot);
    if (e.empty()) return 0xFFFF;
    // The block number is big-endian, at byte 0 in the marker layout and at byte 1 in the others.
    // A slot with no entry gives 0xFFFF.
    return ReadBE16(e, variant_.encoding == DirectoryEncoding::Marker ? 0 : 1);
}

namespace {

std::uint8_t Gen2TypeFromCode(std::uint8_t code) {
    static constexpr std::uint8_t kTypes[8] = {0, 1, 2, 3, 0x80, 0x81, 6, 7};
    // The top three bits of byte 0 index this eight-entry table. Encode writes the type's low
    // three bits and its bit 7 into those same bits, so a stored code reads back as the same type.
    return kTypes[code & 7];
}

}  // namespace

SlotEntry SlotDirectory::Decode(std::uint32_t folder, std::uint32_t slot) const {
    SlotEntry out;
    const auto e = Entry(folder, slot);
    // An out-of-range slot gives a default SlotEntry.
    if (e.empty()) return out;
    switch (variant_.encoding) {
        case DirectoryEncoding::Marker:
            out.firstBlock = ReadBE16(e, 0);
            break;
        case DirectoryEncoding::Generation0:
            out.type = e[0];
            out.firstBlock = ReadBE16(e, 1);
            out.lastBlock = ReadBE16(e, 3);
            out.lastSectorBytes = ReadBE16(e, 5);
            out.sectorCount = e[7];
            // Bytes 8 to 10 are not read; Encode fills them with 0xFF.
            std::copy(e.begin() + 11, e.begin() + 17, out.stamp.begin());
            // The time is stored as hours, minutes and seconds in three bytes; 1, 2 and 3 make
            // 3723 seconds.
            out.storedSeconds = e[17] * 3600u + e[18] * 60u + e[19];
            break;
        case DirectoryEncoding::Generation1:
        case DirectoryEncoding::Generation2: {
            if (variant_.encoding == DirectoryEncoding::Generation1) {
                // The type is bits 5 and 6 plus bit 7. Byte 0xA3 gives (5 & 3) | 0x80 = 0x81 as
                // the type, and its low five bits give 3 sectors.
                out.type = static_cast<std::uint8_t>(((e[0] >> 5) & 3) | (e[0] & 0x80));
                out.typeValid = out.type != 2 && out.type != 3;
            } else {
                out.type = Gen2TypeFromCode(static_cast<std::uint8_t>(e[0] >> 5));
            }
            // The low five bits count sectors, so at most 31 fit; Encode masks to the same five
            // bits.
            out.sectorCount = e[0] & 0x1F;
            out.firstBlock = ReadBE16(e, 1);
            out.lastSectorBytes = ReadBE16(e, 3);
            const std::uint16_t date = ReadBE16(e, 5);
            const std::uint8_t year = static_cast<std::uint8_t>(date >> 9);
            // The date packs a seven-bit year, a four-bit month and a five-bit day, so 0x3A2F
            // gives year 29, month 1, day 15. A year above 99 leaves the stamp at its default.
            if (year <= 99)
                out.stamp = {year, static_cast<std::uint8_t>((date >> 5) & 0x0F),
                             static_cast<std::uint8_t>(date & 0x1F), e[7], e[8], e[9]};
            break;
        }
    }
    return out;
}

void SlotDirectory::Encode(std::uint32_t folder, std::uint32_t slot, const SlotEntry& in) {
    const auto e = Entry(folder, slot);
    if (e.empty()) return;
    switch (variant_.encoding) {
        case DirectoryEncoding::Marker:
            WriteBE16(e, 0, in.firstBlock);
            break;
        case DirectoryEncoding::Generation0:
            e[0] = in.type;
            WriteBE16(e, 1, in.firstBlock);
            WriteBE16(e, 3, in.lastBlock);
            WriteBE16(e, 5, in.lastSectorBytes);
            e[7] = in.sectorCount;
            e[8] = e[9] = e[10] = 0xFF;
            std::copy(in.stamp.begin(), in.stamp.end(), e.begin() + 11);
            // This inverts Decode's sum: 3723 seconds become 1, 2 and 3.
            e[17] = static_cast<std::uint8_t>(in.storedSeconds / 3600);
            e[18] = static_cast<std::uint8_t>((in.storedSeconds / 60) % 60);
            e[19] = static_cast<std::uint8_t>(in.storedSeconds % 60);
            break;
        case DirectoryEncoding::Generation1:
        case DirectoryEncoding::Generation2: {
            const std::uint8_t sectors = in.sectorCount & 0x1F;
            // Generation 2 moves the type's low three bits into bits 5 to 7 by multiplying by 32
            // and cutting to a byte, then ORs in bit 7. Type 0x81 becomes code 5 and 0x80 becomes
            // code 4, which Gen2TypeFromCode maps back.
            if (variant_.encoding == DirectoryEncoding::Generation1)
                e[0] = static_cast<std::uint8_t>((in.type & 0x80) | ((in.type & 3) << 5) | sectors);
            else
                e[0] = static_cast<std::uint8_t>(sectors | (in.type & 0x80) | ((in.type * 32) & 0xFF));
            WriteBE16(e, 1, in.firstBlock);
            WriteBE16(e, 3, in.lastSectorBytes);
            // Only the low seven bits of the year fit, and month and day are masked to four and
            // five bits, mirroring Decode.
            const std::uint16_t date = static_cast<std::uint16_t>(((in.stamp[0] & 0x7F) << 9) |
                                                                  ((in.stamp[1] & 0x0F) << 5) | (in.stamp[2] & 0x1F));
            WriteBE16(e, 5, date);
            e[7] = in.stamp[3];
            e[8] = in.stamp[4];
            e[9] = in.stamp[5];
            break;
        }
    }
}

void SlotDirectory::Clear(std::uint32_t folder, std::uint32_t slot) {
    const auto e = Entry(folder, slot);
    // An out-of-range slot gives an empty span, so nothing is filled.
    std::fill(e.begin(), e.end(), 0xFF);
}

void SlotDirectory::RemoveSlot(std::uint32_t folder, std::uint32_t slot) {
    const std::uint32_t slots = SlotCount(folder);
    if (slot > slots) return;  // nothing there; never write outside the folder
    // The slots below move up one; the entry after the last slot is never
    // moved in (on a sound card it is empty, and on a damaged one it is not
    // a message), so a full folder's last slot is simply cleared.
    std::uint32_t i = slot;
    // Trace: with slots 0 to 4 filled and slot 5 empty, removing slot 2 copies 3 into 2, 4 into 3
    // and the empty 5 into 4. It then stops at 5 and clears it, leaving the old 0, 1, 3 and 4
    // followed by empty slots.
    while (i + 1 < slots && !IsEmpty(folder, i)) {
        const auto next = Entry(folder, i + 1);
        const auto here = Entry(folder, i);
        std::copy(next.begin(), next.end(), here.begin());
        ++i;
    }
    Clear(folder, i);
}

std::uint8_t SlotDirectory::RecordKind(std::uint32_t folder, std::uint32_t slot) const {
    // Record kinds are told apart only in generation 2. Other encodings always give 0, and an
    // empty slot gives 0xFF.
    if (variant_.encoding != DirectoryEncoding::Generation2) return 0;
    if (IsEmpty(folder, slot)) return 0xFF;
    // Codes are taken in pairs: 0-1 give 0, 2-3 give 1, 4-5 give 0x80, and 6-7 give 2.
    switch (Entry(folder, slot)[0] >> 5) {
        case 0: case 1: return 0;
        case 2: case 3: return 1;
        case 4: case 5: return 0x80;
        default: return 2;
    }
}

bool SlotDirectory::EntryMarksData(std::uint32_t folder, std::uint32_t slot) const {
    const auto e = Entry(folder, slot);
    if (e.empty()) return false;
    switch (variant_.encoding) {
        // Marker entries hold only a block number, so none is reported as marked.
        case DirectoryEncoding::Marker: return false;
        case DirectoryEncoding::Generation2: {
            const int code = e[0] >> 5;
            return code == 4 || code == 5;
        }
        // Generations 0 and 1 use bit 7 of byte 0. Generation 2 uses codes 4 and 5, the two whose
        // bit 7 is set and bit 6 clear.
        default: return (e[0] & 0x80) != 0;
    }
}

}  // namespace murmex

