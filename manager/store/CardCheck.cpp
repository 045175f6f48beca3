// The passes over a card that mounted. Each pass adds its own kind of
// finding; one more finding is one more pass in Run(). Blocks are accounted
// to chains first (claims), so that the later passes over lost and free
// blocks never take a block that some slot still reaches.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "ByteOrder.h"
#include "CardCheckPasses.h"
#include "RecoveryCopy.h"
#include "SlotDirectory.h"
#include "StoredName.h"

namespace murmex {
namespace {

constexpr std::uint16_t kFree = CardLayout::kFree;
constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint8_t kMaxMarkerSectorCount = 32;

enum class BlockState : std::uint8_t { Unknown, Erased, Data, Unreadable };

// A used slot and the blocks its chain claims, in chain order.
struct Chain {
    SlotRef ref;
    std::uint32_t first = 0;
    std::vector<std::uint32_t> blocks;
    bool wellEnded = false;  // the walk reached the layout's end mark
};

std::string Hex16(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& p : parts) text += (text.empty() ? "" : "; ") + p;
    return text;
}

class Checker {
public:
    Checker(const CardLayout& layout, BlockDevice& device, CheckReport& report, const StoredNameCodec& names)
        : layout_(layout),
          names_(names),
          v_(layout.Variant()),
          device_(device),
          report_(report),
          directory_(layout.Variant()),
          claims_(v_.blockCount, 0),
          state_(v_.blockCount, BlockState::Unknown),
          buffer_(v_.blockSize) {
        const auto image = layout.DirectoryImage();
        std::copy(image.begin(), image.end(), directory_.Image().begin());
    }

    void Run() {
        CheckSpareCopies();
        CollectChains();
        CheckCrossLinks();
        for (const Chain& c : chains_) CheckContents(c);
        CheckLostChains();
        CheckFreeBlocks();
        ReportUnreadable();
        report_.messages = static_cast<std::uint32_t>(chains_.size());
    }

private:
    void Add(FindingKind kind, std::string text, std::vector<std::uint32_t> blocks, std::optional<SlotRef> slot,
             RepairAction repair) {
        std::sort(blocks.begin(), blocks.end());
        report_.findings.push_back({kind, std::move(text), std::move(blocks), std::move(slot), repair});
    }

    std::string Who(const Chain& c) const {
        return layout_.GetFolderName(c.ref.folder) + ":" + std::to_string(c.ref.slot + 1) + " (" + c.ref.fileName + ")";
    }

    bool ReadInto(std::uint32_t block) {
        if (device_.ReadBlock(block * v_.blockSize, buffer_)) return true;
        if (readError_.empty()) readError_ = device_.GetErrorText();
        return false;
    }

    // Reads each block once; an unreadable block is remembered for one finding.
    BlockState StateOf(std::uint32_t block) {
        BlockState& s = state_[block];
        if (s != BlockState::Unknown) return s;
        if (!ReadInto(block)) {
            unreadable_.push_back(block);
            return s = BlockState::Unreadable;
        }
        // Erased when the first byte is 0xFF and every byte equals the one before it.
        const bool erased =
            buffer_.front() == 0xFF && std::memcmp(buffer_.data(), buffer_.data() + 1, buffer_.size() - 1) == 0;
        return s = erased ? BlockState::Erased : BlockState::Data;
    }

    bool IsMessageBlock(std::uint32_t block) const {
        return block >= v_.FirstAllocatable() && block < v_.blockCount && layout_.IsUsable(block);
    }
    bool IsFree(std::uint32_t block) const { return IsMessageBlock(block) && layout_.Link(block) == kFree; }

    // Alternating layouts keep one copy of each area; a spare that holds data
    // is left from a write-back that was cut short, and mount ignores it.
    void CheckSpareCopies() {
        if (v_.writeBack != WriteBackScheme::Alternating) return;
        const std::uint32_t systemSpare = layout_.SystemBlockNumber() == 0 ? 1 : 0;
        const std::uint32_t linkSpare = layout_.LinkBlockNumber() == 2 ? 3 : 2;
        CheckSpare(systemSpare, layout_.SystemBlockNumber(), "system block", [](std::span<const std::uint8_t> b) {
            return b[40] != 0xFF && b[41] != 0xFF;
        });
        CheckSpare(linkSpare, layout_.LinkBlockNumber(), "link table", [](std::span<const std::uint8_t> b) {
            return b[0] == 'D' && b[1] == 'V' && b[2] == 'R';
        });
    }

    template <class IsCopy>
    void CheckSpare(std::uint32_t spare, std::uint32_t inUse, const char* what, IsCopy isCopy) {
        if (StateOf(spare) != BlockState::Data || !ReadInto(spare)) return;
        const std::string text = isCopy(std::span<const std::uint8_t>(buffer_))
                                     ? "block " + std::to_string(spare) + " holds a second copy of the " + what +
                                           ", which the card does not use (it uses block " + std::to_string(inUse) + ")"
                                     : "spare block " + std::to_string(spare) + " of the " + what + " is not erased";
        Add(FindingKind::SpareCopy, text, {spare}, std::nullopt, RepairAction::EraseBlocks);
    }

    // Every used slot, those behind an empty one included: the listing
    // stops at the first empty slot, but their blocks are still theirs.
    void CollectChains() {
        for (std::uint32_t f = 0; f < layout_.GetFolderCount(); ++f) {
            std::optional<std::uint32_t> firstEmpty;
            std::vector<std::string> hidden;
            for (std::uint32_t s = 0; s < layout_.GetSlotCount(f); ++s) {
                if (directory_.IsEmpty(f, s)) {
                    if (!firstEmpty) firstEmpty = s;
                    continue;
                }
                Chain c;
                // Decoded, so the report (and its JSON) is UTF-8 whatever code
                // page the name was stored in.
                c.ref = {f, s, names_.Decode(layout_.GetMessageFileName(f, s))};
                c.first = directory_.FirstBlock(f, s);
                if (firstEmpty) hidden.push_back(Who(c));
                Walk(c);
                chains_.push_back(std::move(c));
            }
            CheckSpareEntry(f);
            if (!hidden.empty()) {
                std::string text = "folder " + layout_.GetFolderName(f) + ": ";
                for (std::size_t i = 0; i < hidden.size(); ++i) text += (i ? ", " : "") + hidden[i];
                text += " lie behind the empty slot " + std::to_string(*firstEmpty + 1) + ", where the listing stops";
                Add(FindingKind::HiddenSlot, text, {}, std::nullopt, RepairAction::None);
            }
        }
    }

    // Removing a slot of a full folder moves the entry behind the last slot
    // up into it, so that entry must be empty; clearing it is a removal
    // there (the repair does it before the folder's other removals).
    void CheckSpareEntry(std::uint32_t f) {
        const std::uint32_t spare = layout_.GetSlotCount(f);
        if (directory_.IsEmpty(f, spare)) return;
        Add(FindingKind::SpareEntryUsed,
            "folder " + layout_.GetFolderName(f) + ": the entry after its last slot is not empty; a deletion in a full "
            "folder would turn it into a message",
            {}, SlotRef{f, spare, {}}, RepairAction::RemoveSlot);
    }

    void Claim(Chain& c, std::uint32_t block) {
        c.blocks.push_back(block);
        ++claims_[block];
    }

    // Follows the chain the way the store's walks do: upward links below N
    // only, so it ends after at most N blocks.
    void Walk(Chain& c) {
        const std::uint32_t n = v_.blockCount;
        std::uint32_t b = c.first;
        if (b < v_.FirstAllocatable() || b >= n) {
            Add(FindingKind::SlotOutsideCard,
                Who(c) + " starts at block " + std::to_string(b) + ", outside the message blocks " +
                    std::to_string(v_.FirstAllocatable()) + "-" + std::to_string(n - 1),
                {}, c.ref, RepairAction::RemoveSlot);
            return;
        }
        if (IsFree(b)) {
            Add(FindingKind::SlotOnFreeBlock,
                Who(c) + " starts at block " + std::to_string(b) + ", which the link table lists as free", {b}, c.ref,
                RepairAction::RemoveSlot);
            return;
        }
        for (;;) {
            Claim(c, b);
            if (!layout_.IsUsable(b))
                Add(FindingKind::BadLink, Who(c) + ": its chain runs through bad block " + std::to_string(b), {b},
                    c.ref, RepairAction::None);
            const std::uint32_t next = layout_.Link(b);
            if (next == EndMark(b)) {
                c.wellEnded = true;
                return;
            }
            if (b < next && next < n) {
                if (IsFree(next)) {
                    // The store still reads it as the chain's last block.
                    Claim(c, next);
                    Add(FindingKind::BadLink,
                        Who(c) + ": block " + std::to_string(b) + " links to block " + std::to_string(next) +
                            ", which the link table lists as free",
                        {b, next}, c.ref, RepairAction::None);
                    return;
                }
                b = next;
                continue;
            }
            const std::string where = next <= b ? "back to block " + std::to_string(next) + " (a loop)"
                                                : "to " + Hex16(next) + ", past the card's last block";
            Add(FindingKind::BadLink, Who(c) + ": block " + std::to_string(b) + " links " + where, {b}, c.ref,
                RepairAction::None);
            return;
        }
    }

    std::uint32_t EndMark(std::uint32_t block) const { return v_.IsDvr() ? block : CardLayout::kMarkerEnd; }

    // One finding per pair of chains that share blocks: the block's first
    // claimant against each later one.
    void CheckCrossLinks() {
        std::vector<std::int32_t> firstClaimant(v_.blockCount, -1);
        std::map<std::pair<std::size_t, std::size_t>, std::vector<std::uint32_t>> shared;
        for (std::size_t i = 0; i < chains_.size(); ++i)
            for (std::uint32_t b : chains_[i].blocks) {
                if (claims_[b] < 2) continue;
                if (firstClaimant[b] < 0)
                    firstClaimant[b] = static_cast<std::int32_t>(i);
                else
                    shared[{static_cast<std::size_t>(firstClaimant[b]), i}].push_back(b);
            }
        for (auto& [pair, blocks] : shared) {
            const Chain& a = chains_[pair.first];
            const Chain& b = chains_[pair.second];
            std::sort(blocks.begin(), blocks.end());
            Add(FindingKind::CrossLinked, Who(a) + " and " + Who(b) + " share blocks " + BlockRunsText(blocks), blocks,
                b.ref, RepairAction::None);
        }
    }

    void CheckContents(const Chain& c) {
        if (c.blocks.empty()) return;
        std::vector<std::uint32_t> erased;
        bool unreadable = false;
        for (std::uint32_t b : c.blocks) {
            const BlockState s = StateOf(b);
            if (s == BlockState::Erased) erased.push_back(b);
            unreadable = unreadable || s == BlockState::Unreadable;
        }
        if (erased.size() == c.blocks.size()) {
            // Nothing of the message is left; free what no other chain claims.
            std::vector<std::uint32_t> own;
            for (std::uint32_t b : c.blocks)
                if (claims_[b] == 1) own.push_back(b);
            Add(FindingKind::MessageErased,
                Who(c) + ": every block of its chain is erased (" + BlockRunsText(erased) + "): nothing of it is left",
                own, c.ref, RepairAction::RemoveMessage);
        } else if (!erased.empty()) {
            Add(FindingKind::MessagePartlyErased,
                Who(c) + ": " + std::to_string(erased.size()) + " of its " + std::to_string(c.blocks.size()) +
                    " blocks are erased (" + BlockRunsText(erased) + ")",
                erased, c.ref, RepairAction::None);
        } else if (c.wellEnded && !unreadable) {
            CheckLengths(c);
        }
    }

    void CheckLengths(const Chain& c) {
        std::vector<std::string> problems;
        if (v_.IsDvr())
            DvrLengthProblems(c, problems);
        else
            MarkerLengthProblems(c, problems);
        if (!problems.empty()) Add(FindingKind::LengthMismatch, Who(c) + ": " + Joined(problems), {}, c.ref, RepairAction::None);
    }

    void DvrLengthProblems(const Chain& c, std::vector<std::string>& problems) const {
        const SlotEntry e = directory_.Decode(c.ref.folder, c.ref.slot);
        if (e.lastSectorBytes < 1 || e.lastSectorBytes > kSectorBytes)
            problems.push_back("its slot says its last sector holds " + std::to_string(e.lastSectorBytes) + " bytes");
        if (e.sectorCount >= v_.blockSize / kSectorBytes)
            problems.push_back("its slot puts its end in sector " + std::to_string(e.sectorCount) + " of a block of " +
                               std::to_string(v_.blockSize / kSectorBytes));
        if (v_.encoding == DirectoryEncoding::Generation0 && e.lastBlock != c.blocks.back())
            problems.push_back("its slot names block " + std::to_string(e.lastBlock) +
                               " as its last, but its chain ends at block " + std::to_string(c.blocks.back()));
        if (!e.typeValid) problems.push_back("its slot holds a type this card does not know");
    }

    void MarkerLengthProblems(const Chain& c, std::vector<std::string>& problems) {
        if (!ReadInto(c.first)) return;
        const std::uint32_t last = ReadBE16(buffer_, 0);
        const std::uint32_t count = ReadBE16(buffer_, 3);
        const std::uint32_t sector = buffer_[7];
        if (sector > kMaxMarkerSectorCount) {
            problems.push_back("its header is not valid (sector count " + std::to_string(sector) + ")");
            return;
        }
        if (count != c.blocks.size())
            problems.push_back("its header counts " + std::to_string(count) + " blocks, its chain has " +
                               std::to_string(c.blocks.size()));
        if (last != c.blocks.back())
            problems.push_back("its header names block " + std::to_string(last) + " as its last, but its chain ends at block " +
                               std::to_string(c.blocks.back()));
        const auto info = layout_.GetMessageInfo(c.ref.folder, c.ref.slot);
        if (!info) {
            problems.push_back("the store cannot describe it");
            return;
        }
        // The data ends where four erased bytes begin; the header says in
        // which sector of the last block that must be.
        const std::uint32_t endSector = ((info->length + 127ull) % v_.blockSize) / kSectorBytes;
        if (problems.empty() && endSector != sector)
            problems.push_back("it reads back as " + std::to_string(info->length) + " bytes, ending in sector " +
                               std::to_string(endSector) + " of its last block where its header says sector " +
                               std::to_string(sector) + " (erased bytes inside its data)");
    }

    // Linked blocks no chain claims, one finding per chain they form.
    void CheckLostChains() {
        const std::uint32_t n = v_.blockCount;
        std::vector<std::uint8_t> seen(n, 0);
        const auto lost = [&](std::uint32_t b) { return IsMessageBlock(b) && layout_.Link(b) != kFree && claims_[b] == 0; };
        for (std::uint32_t head = 0; head < n; ++head) {
            if (!lost(head) || seen[head]) continue;
            std::vector<std::uint32_t> blocks;
            for (std::uint32_t b = head; b < n && lost(b) && !seen[b];) {
                seen[b] = 1;
                blocks.push_back(b);
                const std::uint32_t next = layout_.Link(b);
                if (next <= b) break;
                b = next;
            }
            Add(FindingKind::LostChain,
                "block" + std::string(blocks.size() > 1 ? "s " : " ") + BlockRunsText(blocks) +
                    (blocks.size() > 1 ? " are" : " is") + " linked, but no slot reaches " +
                    (blocks.size() > 1 ? "them" : "it"),
                blocks, std::nullopt, RepairAction::FreeBlocks);
        }
    }

    // Free blocks holding data, one finding per run of neighbours.
    void CheckFreeBlocks() {
        std::vector<std::uint32_t> run;
        const auto flush = [&] {
            if (run.empty()) return;
            Add(FindingKind::FreeNotErased,
                "free block" + std::string(run.size() > 1 ? "s " : " ") + BlockRunsText(run) + (run.size() > 1 ? " hold" : " holds") +
                    " data (not erased)",
                run, std::nullopt, RepairAction::EraseBlocks);
            run.clear();
        };
        for (std::uint32_t b = v_.FirstAllocatable(); b < v_.blockCount; ++b) {
            const bool dirty = IsFree(b) && claims_[b] == 0 && StateOf(b) == BlockState::Data && !IsRecoveryCopy(b);
            if (!dirty || (!run.empty() && run.back() + 1 != b)) flush();
            if (dirty) run.push_back(b);
        }
        flush();
    }

    // A copy the write-back did not get to erase. The card mounted, so the
    // block it stands for is there; the copy goes with the other leftovers.
    bool IsRecoveryCopy(std::uint32_t block) {
        if (!ReadInto(block)) return false;
        const DecodedCopy copy = DecodeRecoveryCopy(buffer_, block * v_.blockSize);
        if (copy.state == CopyState::NotACopy || copy.header.variantCode != v_.code) return false;
        const std::string target = std::to_string(copy.header.targetBlock);
        std::string text = "free block " + std::to_string(block) + " holds a recovery copy of block " + target;
        if (copy.state == CopyState::Torn)
            text += ", cut while it was written, left by a write-back that was cut short";
        else if (ReachedItsTarget(copy))
            text += ", left by a write-back that was cut short";
        else
            text += " that block " + target + " never received: a write-back stopped before rewriting it (it was cut "
                    "short, or block " + target + " can no longer be erased, and then the card needs reformatting)";
        Add(FindingKind::RecoveryCopy, text, {block}, std::nullopt, RepairAction::EraseBlocks);
        return true;
    }

    // Whether the copy's target holds what the copy holds (or cannot be read).
    bool ReachedItsTarget(const DecodedCopy& copy) {
        return !ReadInto(copy.header.targetBlock) || std::equal(buffer_.begin(), buffer_.end(), copy.content.begin(),
                                                                 copy.content.end());
    }

    void ReportUnreadable() {
        if (unreadable_.empty()) return;
        std::sort(unreadable_.begin(), unreadable_.end());
        Add(FindingKind::ReadFailed, "block" + std::string(unreadable_.size() > 1 ? "s " : " ") + BlockRunsText(unreadable_) +
                                         " cannot be read: " + readError_,
            unreadable_, std::nullopt, RepairAction::None);
    }

    const CardLayout& layout_;
    const StoredNameCodec& names_;
    const VariantDescriptor& v_;
    BlockDevice& device_;
    CheckReport& report_;
    SlotDirectory directory_;
    std::vector<Chain> chains_;
    std::vector<std::uint32_t> claims_;  // per block: how many chains claim it
    std::vector<BlockState> state_;
    std::vector<std::uint32_t> unreadable_;
    std::string readError_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

void CheckMountedCard(const CardLayout& layout, BlockDevice& device, CheckReport& report, const StoredNameCodec& names) {
    Checker(layout, device, report, names).Run();
}

}  // namespace murmex
