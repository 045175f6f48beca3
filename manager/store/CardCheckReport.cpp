// The check's vocabulary (names of findings and repairs, block runs) and
// the findings about a card that does not mount at all.
#include <algorithm>

#include "CardCheck.h"
#include "CardCheckPasses.h"
#include "RecoveryScan.h"

namespace murmex {
namespace {

constexpr std::uint32_t kProbeBytes = 16384;

bool AllErased(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; });
}

bool ValidSystemBlock(std::span<const std::uint8_t> b) { return b[40] != 0xFF && b[41] != 0xFF; }

bool HasLinkSignature(std::span<const std::uint8_t> b) { return b[0] == 'D' && b[1] == 'V' && b[2] == 'R'; }

// Why mount refused the blocks of a recognised DVR variant.
std::string DvrMountFailure(const VariantDescriptor& v, BlockDevice& device) {
    std::vector<std::uint8_t> block(v.blockSize, 0xFF);
    // One buffer, sized and erased to the variant's block, serves every read; `read` reports
    // success as a nonzero ReadBlock result, and the buffer then holds the block just read.
    const auto read = [&](std::uint32_t number) { return device.ReadBlock(number * v.blockSize, block) != 0; };
    std::optional<std::uint32_t> system;
    // The first of blocks 0 and 1 that reads and passes the model-code test becomes the system
    // block, the same order mount tries them in.
    for (std::uint32_t number : {0u, 1u})
        if (!system && read(number) && ValidSystemBlock(block)) system = number;
    if (!system) return "neither block 0 nor block 1 is a valid system block";
    // A valid block whose byte 40 differs from the variant's detection key belongs to another
    // model, so mount rejects it even though both model bytes are set.
    if (!read(*system) || block[40] != v.detectKey)
        return "the system block in block " + std::to_string(*system) + " names another card model";
    // Finding a "DVR" link block here means the system and link tests mount applies both pass, so
    // the failure is put down to the device's block size.
    for (std::uint32_t number : {2u, 3u})
        if (read(number) && HasLinkSignature(block)) return "its system area cannot be read with " + std::to_string(v.blockSize) + "-byte blocks";
    return "neither block 2 nor block 3 holds the link table (no \"DVR\" signature): the chains are lost";
}

// Cases go from most to least known: a detected DVR variant is re-examined block by block, a
// detected marker variant gets a fixed reason, and an unknown card is probed at block 0.
std::string MountFailure(const CMessageStore& store, BlockDevice& device) {
    const VariantDescriptor* v = FindVariant(store.GetVariantCode());
    if (v && v->IsDvr()) return DvrMountFailure(*v, device);
    if (v) return "block 0 cannot be read, or its reserved bytes are not erased";
    // With no variant, block 0 is probed only while the device still reads the 16384-byte blocks
    // every connect starts from.
    if (device.GetBlockBytes() != kProbeBytes) return "no card layout is recognised";
    std::vector<std::uint8_t> probe(kProbeBytes, 0xFF);
    if (!device.ReadBlock(0, probe)) return "block 0 cannot be read: " + device.GetErrorText();
    // An all-0xFF block 0 is taken as erased rather than foreign.
    if (AllErased(probe))
        return "blocks 0 and 1 are erased: the system area is lost, and with it the directory and the chains";
    return "no format marker or model code that a recorder writes is found in block 0 or 1";
}

// The block number comes from the byte address divided by the copy header's block size, e.g.
// address 0x3F8000 with 16384-byte blocks gives block 254.
std::string CopyText(const FoundCopy& found) {
    const RecoveryCopyHeader& h = found.copy.header;
    return "block " + std::to_string(found.address / h.blockSize) + " holds a recovery copy of block " +
           std::to_string(h.targetBlock);
}

// A card that does not mount may have lost its system or link block in the
// middle of a rewrite whose recovery copy is still on the card.
void ReportRecoveryCopies(BlockDevice& device, CheckReport& report) {
    // Only the valid copy gets RestoreCopy; each torn copy is reported with no repair, since its
    // content was not fully written.
    const CopyScan scan = ScanForRecoveryCopies(device);
    if (scan.valid)
        report.findings.push_back({FindingKind::RecoveryCopy, CopyText(*scan.valid) + ", which can take its place",
                                   {scan.valid->address / scan.valid->copy.header.blockSize}, std::nullopt,
                                   RepairAction::RestoreCopy});
    for (const FoundCopy& torn : scan.torn)
        report.findings.push_back({FindingKind::RecoveryCopy, CopyText(torn) + " that was cut while it was written",
                                   {torn.address / torn.copy.header.blockSize}, std::nullopt, RepairAction::None});
}

}  // namespace

std::size_t CheckReport::Repairable() const {
    // Counts findings whose repair is anything other than None, so a report can be non-clean yet
    // have nothing repairable.
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), [](const Finding& f) {
        return f.repair != RepairAction::None;
    }));
}

const char* FindingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::SystemAreaLost: return "system-area-lost";
        case FindingKind::SpareCopy: return "spare-copy";
        case FindingKind::HiddenSlot: return "hidden-slot";
        case FindingKind::SpareEntryUsed: return "spare-entry-used";
        case FindingKind::SlotOutsideCard: return "slot-outside-card";
        case FindingKind::SlotOnFreeBlock: return "slot-on-free-block";
        case FindingKind::BadLink: return "bad-link";
        case FindingKind::CrossLinked: return "cross-linked";
        case FindingKind::LengthMismatch: return "length-mismatch";
        case FindingKind::MessageErased: return "message-erased";
        case FindingKind::MessagePartlyErased: return "message-partly-erased";
        case FindingKind::LostChain: return "lost-chain";
        case FindingKind::FreeNotErased: return "free-not-erased";
        case FindingKind::ReadFailed: return "read-failed";
        case FindingKind::RecoveryCopy: return "recovery-copy";
    }
    // Every enumerator returns inside the switch; this is reached only for a value outside the
    // enum.
    return "unknown";
}

const char* RepairActionName(RepairAction action) {
    switch (action) {
        case RepairAction::None: return "none";
        case RepairAction::EraseBlocks: return "erase-blocks";
        case RepairAction::RemoveSlot: return "remove-slot";
        case RepairAction::RemoveMessage: return "remove-message";
        case RepairAction::FreeBlocks: return "free-blocks";
        case RepairAction::RestoreCopy: return "restore-copy";
    }
    return "unknown";
}

// Each run extends while the next number is exactly one higher: {3, 5, 6} gives "3" then "5-6",
// joined as "3, 5-6"; an empty list gives an empty string, and a repeated number starts a new run,
// so {4, 4} gives "4, 4".
std::string BlockRunsText(const std::vector<std::uint32_t>& blocks) {
    std::string text;
    for (std::size_t i = 0; i < blocks.size();) {
        std::size_t j = i;
        while (j + 1 < blocks.size() && blocks[j + 1] == blocks[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(blocks[i]);
        if (j > i) text += "-" + std::to_string(blocks[j]);
        i = j + 1;
    }
    return text;
}

CheckReport CheckCard(const CMessageStore& store, BlockDevice& device, const StoredNameCodec& names) {
    CheckReport report;
    report.variantCode = store.GetVariantCode();
    const CardLayout* layout = store.CurrentLayout();
    // A layout counts as mounted only while it holds a device, so a failed mount lands here with
    // blockCount, blockSize and freeBlocks left at 0.
    if (!layout || !layout->IsMounted()) {
        report.findings.push_back({FindingKind::SystemAreaLost, "the card does not mount: " + MountFailure(store, device),
                                   {}, std::nullopt, RepairAction::None});
        // Recovery copies are looked for only on a card that does not mount, after the reason
        // mount failed.
        ReportRecoveryCopies(device, report);
        return report;
    }
    report.mounted = true;
    report.blockCount = layout->GetBlockCount();
    report.blockSize = layout->GetBlockSize();
    // freeBlocks is the layout's own count; messages and every other finding are left to the
    // mounted-card passes.
    report.freeBlocks = layout->GetFreeBlockCount();
    CheckMountedCard(*layout, device, report, names);
    return report;
}

CheckReport MountAndCheck(CMessageStore& store, BlockDevice& device, TwoModeQuestion& question,
                          const StoredNameCodec& names) {
    // As on every connect: detection starts from 16384-byte blocks.
    device.SetCardSize(16);
    // The check only reads: a recovery copy is reported, not restored.
    store.Mount(device, question, CopyRecovery::LeaveCard);
    // CheckCard reads whatever layout this mount left, so a failed mount yields the
    // system-area-lost report.
    return CheckCard(store, device, names);
}

}  // namespace murmex
