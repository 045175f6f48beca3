#include "CardRepair.h"

#include <algorithm>

#include "RecoveryScan.h"

namespace murmex {
namespace {

class Repairer {
public:
    Repairer(CMessageStore& store, BlockDevice& device, RepairOutcome& out)
        : store_(store), device_(device), out_(out), blockSize_(store.GetBlockSize()) {}

    void Run(const CheckReport& report) {
        std::vector<const Finding*> slots;
        for (const Finding& f : report.findings) {
            switch (f.repair) {
                case RepairAction::EraseBlocks: Count(EraseAll(f.blocks)); break;
                case RepairAction::FreeBlocks: Count(FreeAll(f.blocks)); break;
                case RepairAction::RemoveSlot:
                case RepairAction::RemoveMessage:
                    if (f.slot) slots.push_back(&f);
                    break;
                case RepairAction::RestoreCopy:
                case RepairAction::None: break;
            }
        }
        // Removing a slot moves the later ones of its folder up: the last
        // slot of a folder goes first, so the others keep their numbers.
        std::sort(slots.begin(), slots.end(), [](const Finding* a, const Finding* b) {
            return a->slot->folder != b->slot->folder ? a->slot->folder < b->slot->folder : a->slot->slot > b->slot->slot;
        });
        for (const Finding* f : slots) {
            store_.RemoveSlot(f->slot->folder, f->slot->slot);
            tableChanged_ = true;
            Count(f->repair == RepairAction::RemoveMessage ? FreeAll(f->blocks) : true);
        }
        if (tableChanged_ && !store_.WriteBack()) Fail("writing the system area back failed");
    }

private:
    void Count(bool done) { out_.repaired += done ? 1 : 0; }
    void Fail(const std::string& what) { out_.failures.push_back(what + ": " + device_.GetErrorText()); }

    bool EraseAll(const std::vector<std::uint32_t>& blocks) {
        for (std::uint32_t b : blocks)
            if (!device_.EraseBlock(b * blockSize_)) {
                Fail("erasing block " + std::to_string(b) + " failed");
                return false;
            }
        return true;
    }

    // Erases each block and marks it free in the link table.
    bool FreeAll(const std::vector<std::uint32_t>& blocks) {
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            if (!store_.FreeBlock(*it * blockSize_)) {
                Fail("freeing block " + std::to_string(*it) + " failed");
                return false;
            }
            tableChanged_ = true;
        }
        return true;
    }

    CMessageStore& store_;
    BlockDevice& device_;
    RepairOutcome& out_;
    std::uint32_t blockSize_;
    bool tableChanged_ = false;
};

// A card that does not mount gets its recovery copy back; what else it
// needs shows in the check of the card that then mounts. A block that
// cannot take its copy back cannot be rewritten at all: only a new format
// gives the card a system area again, and until then the store mounts it
// read-only from the copy.
void RestoreCopy(BlockDevice& device, RepairOutcome& out) {
    const CopyScan scan = ScanForRecoveryCopies(device);
    if (scan.valid && RestoreRecoveryCopy(device, *scan.valid)) {
        ++out.repaired;
        for (const FoundCopy& torn : scan.torn) EraseRecoveryCopy(device, torn);
        return;
    }
    if (!scan.valid) {
        out.failures.push_back("putting the recovery copy back failed: " + device.GetErrorText());
        return;
    }
    out.failures.push_back("block " + std::to_string(scan.valid->copy.header.targetBlock) +
                           " cannot take its recovery copy back (" + device.GetErrorText() +
                           "): the card needs reformatting; until then it mounts read-only from the copy, so its "
                           "messages can still be saved");
}

}  // namespace

RepairOutcome RepairCard(CMessageStore& store, BlockDevice& device, const CheckReport& report) {
    RepairOutcome out;
    const bool restorable = std::any_of(report.findings.begin(), report.findings.end(),
                                        [](const Finding& f) { return f.repair == RepairAction::RestoreCopy; });
    if (!report.mounted && restorable) RestoreCopy(device, out);
    if (!report.mounted || !store.CurrentLayout()) return out;
    Repairer(store, device, out).Run(report);
    return out;
}

}  // namespace murmex
