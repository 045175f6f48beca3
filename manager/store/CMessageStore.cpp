/*
 * Keeps one CardLayout for each known variant and answers every question through the layout whose
 * variant code matches code_, which DetectVariant sets at each mount. Mount tries a plain detected
 * mount first. Only when that fails, and the caller allows it, does it look for the card's
 * recovery copies, restore the valid one, erase the torn ones and detect again. If the restore
 * failed, it mounts read-only through a RecoveryCopyView. Every other method forwards to the
 * current layout: queries go through Ask with a const layout, changes through Change with a
 * mutable one.
 */
#include "CMessageStore.h"

#include "RecoveryCopyView.h"
#include "RecoveryScan.h"

namespace murmex {

// One layout per entry of AllVariants(), in that order, built once; mounting only switches which
// of them is current.
CMessageStore::CMessageStore() {
    for (const VariantDescriptor& v : AllVariants()) layouts_.push_back(std::make_unique<CardLayout>(v));
}

// A linear search by variant code; null when code_ matches no layout, and every forwarding method
// then depends on Ask or Change coping with that.
CardLayout* CMessageStore::Current() const {
    for (const auto& layout : layouts_)
        if (layout->Variant().code == code_) return layout.get();
    return nullptr;
}

const CardLayout* CMessageStore::CurrentLayout() const { return Current(); }

const VariantDescriptor* CMessageStore::GetVariant() const {
    const CardLayout* layout = Current();
    return layout ? &layout->Variant() : nullptr;
}

// Each call replaces code_. The device may be the card itself or the read-only view over a
// recovery copy, and the layout mounts on whichever it is given.
int CMessageStore::MountAsDetected(BlockDevice& device, TwoModeQuestion& question) {
    code_ = DetectVariant(device, question);
    CardLayout* layout = Current();
    return layout ? layout->Mount(device) : 0;
}

// A healthy card mounts with the reads it always took; only a card that
// does not is searched for a recovery copy.
int CMessageStore::Mount(BlockDevice& device, TwoModeQuestion& question, CopyRecovery recovery) {
    // Cleared first so that neither a recovery nor a read-only view from an earlier mount is
    // reported for this one.
    recovered_ = false;
    readOnlyView_.reset();
    readOnlyReason_.clear();
    if (MountAsDetected(device, question)) return 1;
    if (recovery == CopyRecovery::LeaveCard) return 0;
    // Reached only after the plain mount failed; a card with no valid copy stays unmounted.
    const CopyScan scan = ScanForRecoveryCopies(device);
    if (!scan.valid) return 0;
    const bool restored = RestoreRecoveryCopy(device, *scan.valid);
    // Taken straight after the restore, before the erases and the second mount make further device
    // calls that would replace the device's error text.
    const std::string failure = restored ? std::string() : device.GetErrorText();
    if (restored)
        for (const FoundCopy& torn : scan.torn) EraseRecoveryCopy(device, torn);
    // A restore that failed only in erasing the copy left the block whole.
    if (MountAsDetected(device, question)) {
        recovered_ = true;
        if (notice_) notice_(kRecoveredDirectoryNotice);
        return 1;
    }
    // The restore succeeded but the card still cannot be mounted; the copy is not offered
    // read-only, since the card already holds the restored block.
    if (restored) return 0;
    // The block could not be put back, so the copy's saved failure text travels into the read-only
    // reason.
    return MountFromCopy(device, question, *scan.valid, failure);
}

// The card as the copy says its lost block was, read-only: the block could
// not be put back, and writing anything else would build on a system area
// the card no longer holds.
int CMessageStore::MountFromCopy(BlockDevice& device, TwoModeQuestion& question, const FoundCopy& copy,
                                 const std::string& failure) {
    auto view = std::make_unique<RecoveryCopyView>(device, copy);
    // Asks the device for 16 MB geometry before detecting through the view; on CCardDevice that
    // means 32 pages, or 16384-byte blocks.
    device.SetCardSize(16);
    // On failure the view is dropped here and readOnlyView_ stays empty.
    if (!MountAsDetected(*view, question)) return 0;
    readOnlyReason_ = "block " + std::to_string(view->TargetBlock()) + " of the card's system area cannot be rewritten" +
                      (failure.empty() ? "" : " (" + failure + ")") + ": the card is read from the recovery copy in block " +
                      std::to_string(view->CopyBlock()) +
                      " and can only be read; save its messages, then the card needs reformatting";
    // Stored so that the view the layout was mounted on outlives this call.
    readOnlyView_ = std::move(view);
    if (notice_) notice_(readOnlyReason_);
    return 1;
}

// Changes pass Change a result value of their own type: 0 for counts and status,
// CardLayout::kNoAddress for ExtendChain, std::nullopt for CreateMessage.
int CMessageStore::WriteBack() {
    return Change(0, [&](CardLayout& l) { return l.WriteBack(); });
}

std::uint32_t CMessageStore::GetBlockCount() const {
    return Ask(0, [&](const CardLayout& l) { return l.GetBlockCount(); });
}

std::uint32_t CMessageStore::GetBlockSize() const {
    return Ask(0, [&](const CardLayout& l) { return l.GetBlockSize(); });
}

std::uint32_t CMessageStore::GetFreeBlockCount() const {
    return Ask(0, [&](const CardLayout& l) { return l.GetFreeBlockCount(); });
}

std::uint32_t CMessageStore::SeekBlock(std::uint32_t firstAddress, std::uint32_t offset) const {
    return Ask(CardLayout::kNoAddress, [&](const CardLayout& l) { return l.SeekBlock(firstAddress, offset); });
}

std::uint32_t CMessageStore::RemainingInBlock(std::uint32_t firstAddress, std::uint32_t offset) const {
    return Ask(0, [&](const CardLayout& l) { return l.RemainingInBlock(firstAddress, offset); });
}

std::uint32_t CMessageStore::OffsetInBlock(std::uint32_t firstAddress, std::uint32_t offset) const {
    return Ask(0, [&](const CardLayout& l) { return l.OffsetInBlock(firstAddress, offset); });
}

std::uint32_t CMessageStore::ExtendChain(std::uint32_t firstAddress, std::uint32_t offset) {
    return Change(CardLayout::kNoAddress, [&](CardLayout& l) { return l.ExtendChain(firstAddress, offset); });
}

std::uint32_t CMessageStore::ExtendRemaining(std::uint32_t firstAddress, std::uint32_t offset) {
    return Change(0, [&](CardLayout& l) { return l.ExtendRemaining(firstAddress, offset); });
}

int CMessageStore::FreeBlock(std::uint32_t address) {
    return Change(0, [&](CardLayout& l) { return l.FreeBlock(address); });
}

std::uint32_t CMessageStore::GetFolderCount() const {
    return Ask(0, [&](const CardLayout& l) { return l.GetFolderCount(); });
}

std::uint32_t CMessageStore::GetSlotCount(std::uint32_t folder) const {
    return Ask(0, [&](const CardLayout& l) { return l.GetSlotCount(folder); });
}

std::string CMessageStore::GetFolderName(std::uint32_t folder) const {
    return Ask(std::string(), [&](const CardLayout& l) { return l.GetFolderName(folder); });
}

std::uint32_t CMessageStore::GetMessageCount(std::uint32_t folder) const {
    return Ask(0, [&](const CardLayout& l) { return l.GetMessageCount(folder); });
}

// This lookup passes 0xFFFF, not CardLayout::kNoAddress as SeekBlock does.
std::uint32_t CMessageStore::GetFirstBlockAddress(std::uint32_t folder, std::uint32_t slot) const {
    return Ask(0xFFFF, [&](const CardLayout& l) { return l.GetFirstBlockAddress(folder, slot); });
}

std::optional<StoredMessage> CMessageStore::GetMessageInfo(std::uint32_t folder, std::uint32_t slot) const {
    return Ask(std::nullopt, [&](const CardLayout& l) { return l.GetMessageInfo(folder, slot); });
}

int CMessageStore::RemoveSlot(std::uint32_t folder, std::uint32_t slot) {
    return Change(0, [&](CardLayout& l) { return l.RemoveSlot(folder, slot); });
}

std::string CMessageStore::GetMessageFileName(std::uint32_t folder, std::uint32_t slot) const {
    return Ask(std::string(), [&](const CardLayout& l) { return l.GetMessageFileName(folder, slot); });
}

std::string CMessageStore::GetDefaultExtension() const {
    return Ask(std::string(), [&](const CardLayout& l) { return l.GetDefaultExtension(); });
}

std::uint8_t CMessageStore::GetRecordKind(std::uint32_t folder, std::uint32_t slot) const {
    return Ask(0, [&](const CardLayout& l) { return l.GetRecordKind(folder, slot); });
}

std::optional<std::uint32_t> CMessageStore::CreateMessage(std::uint32_t folder, const DateStamp& stamp,
                                                          std::uint32_t length, std::uint8_t type) {
    return Change(std::nullopt, [&](CardLayout& l) { return l.CreateMessage(folder, stamp, length, type); });
}

// Qualified with murmex:: because, inside the member, the unqualified name would find this member
// and hide the free function; the header follows the current layout's variant.
int CMessageStore::WriteFileHeader(std::uint8_t type, std::uint32_t length, std::FILE* file) const {
    return Ask(0xFFFF, [&](const CardLayout& l) { return murmex::WriteFileHeader(l.Variant(), type, length, file); });
}

std::optional<NativeHeader> CMessageStore::ReadFileHeader(std::FILE* file) const {
    return Ask(std::nullopt, [&](const CardLayout& l) { return murmex::ReadFileHeader(l.Variant(), file); });
}

}  // namespace murmex
