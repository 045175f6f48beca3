/*
 * Packs a block's new content behind a 512-byte header page to form a recovery copy, and unpacks
 * it again. Encoding stores only the content pages that are not all 0xFF, records them in a page
 * mask, and CRCs both the whole content and the header's first 32 bytes. Decoding accepts a copy
 * only if the magic and header CRC match, the variant and target block fit, and the copy's own
 * address is a message block of that variant. A decoded copy whose content CRC fails is reported
 * as Torn, with its content dropped.
 */
#include "RecoveryCopy.h"

#include <algorithm>
#include <array>
#include <bit>

#include "ByteOrder.h"
#include "Crc32.h"
#include "VariantTable.h"

namespace murmex {
namespace {

constexpr std::uint32_t kPageBytes = 512;
constexpr std::array<std::uint8_t, 8> kMagic = {'M', 'x', 'R', 'c', 'v', 0x01, 0xA5, 0x5A};
// The header CRC covers bytes 0-31, and the header ends 4 bytes later, at 36.
constexpr std::size_t kHeaderCrcAt = 32;
constexpr std::size_t kHeaderBytes = 36;

bool PageErased(std::span<const std::uint8_t> page) {
    return std::all_of(page.begin(), page.end(), [](std::uint8_t b) { return b == 0xFF; });
}

// The blocks a variant rewrites in place: block 0 of the marker format, the
// system and link blocks (and their second places) of the DVR format.
bool RewrittenInPlace(const VariantDescriptor& v, std::uint32_t block) {
    // Only variants with the in-place write-back scheme rewrite blocks in place; for the DVR
    // format those are blocks 0 to 3, and for the marker format only block 0.
    if (v.writeBack != WriteBackScheme::InPlace) return false;
    return v.IsDvr() ? block <= 3 : block == 0;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeRecoveryCopy(const RecoveryCopyHeader& header,
                                                            std::span<const std::uint8_t> content) {
    const std::uint32_t pages = header.blockSize / kPageBytes;
    // The mask is 32 bits wide, so a block may have at most 32 pages.
    if (content.size() != header.blockSize || pages > 32) return std::nullopt;
    std::vector<std::uint8_t> block(header.blockSize, 0xFF);
    std::uint32_t mask = 0;
    std::size_t at = kPageBytes;
    for (std::uint32_t p = 0; p < pages; ++p) {
        const auto page = content.subspan(p * kPageBytes, kPageBytes);
        if (PageErased(page)) continue;
        // The first page is taken by the header, so a block of 32 pages fits at most 31 non-erased
        // pages; a 32nd page makes encoding fail.
        if (at >= block.size()) return std::nullopt;
        std::copy(page.begin(), page.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
        at += kPageBytes;
        mask |= 1u << p;
    }
    std::copy(kMagic.begin(), kMagic.end(), block.begin());
    WriteLE32(block, 8, header.variantCode);
    WriteLE32(block, 12, header.blockSize);
    WriteLE32(block, 16, header.targetBlock);
    WriteLE32(block, 20, header.sequence);
    WriteLE32(block, 24, mask);
    // The content CRC is taken over the full content, erased pages included, so decoding must
    // rebuild those pages as 0xFF before checking it.
    WriteLE32(block, 28, crc::Crc32(content));
    // The header CRC is computed last, after every field it covers has been written.
    WriteLE32(block, kHeaderCrcAt, crc::Crc32(std::span<const std::uint8_t>(block).first(kHeaderCrcAt)));
    return block;
}

DecodedCopy DecodeRecoveryCopy(std::span<const std::uint8_t> bytes, std::uint32_t address) {
    DecodedCopy out;
    if (bytes.size() < kHeaderBytes || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) return out;
    if (ReadLE32(bytes, kHeaderCrcAt) != crc::Crc32(bytes.first(kHeaderCrcAt))) return out;
    const RecoveryCopyHeader h{ReadLE32(bytes, 8), ReadLE32(bytes, 12), ReadLE32(bytes, 16), ReadLE32(bytes, 20)};
    const VariantDescriptor* v = FindVariant(h.variantCode);
    if (!v || h.blockSize != v->blockSize || bytes.size() < v->blockSize || !RewrittenInPlace(*v, h.targetBlock))
        return out;
    const std::uint32_t block = address / v->blockSize;
    // The copy must sit at a block boundary, in the variant's allocatable range.
    if (address % v->blockSize != 0 || block < v->FirstAllocatable() || block >= v->blockCount) return out;
    const std::uint32_t pages = v->blockSize / kPageBytes;
    const std::uint32_t mask = ReadLE32(bytes, 24);
    // The mask may not name pages past the block, and fewer pages than the block holds may be set,
    // because one page is taken by the header.
    if ((pages < 32 && (mask >> pages) != 0) || static_cast<std::uint32_t>(std::popcount(mask)) >= pages) return out;

    out.header = h;
    // Pages left out of the mask come back as 0xFF, which is what encoding skipped.
    out.content.assign(v->blockSize, 0xFF);
    std::size_t from = kPageBytes;
    for (std::uint32_t p = 0; p < pages; ++p) {
        if (!(mask & (1u << p))) continue;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), kPageBytes,
                    out.content.begin() + static_cast<std::ptrdiff_t>(p * kPageBytes));
        from += kPageBytes;
    }
    const bool whole = ReadLE32(bytes, 28) == crc::Crc32(out.content);
    out.state = whole ? CopyState::Valid : CopyState::Torn;
    // A torn copy keeps its header, so its target and sequence stay known, but gives no content.
    if (!whole) out.content.clear();
    return out;
}

}  // namespace murmex
