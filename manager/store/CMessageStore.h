// The message store: one layout object per card variant and the code of the
// variant found at the last mount. Every operation is answered by the layout
// of that code; with no variant (code 0) the store is not in use and answers
// 0, empty text or failure.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "BlockDevice.h"
#include "CardLayout.h"
#include "NativeFileHeader.h"
#include "RecoveryScan.h"
#include "VariantDetector.h"

namespace murmex {

// Whether a mount that fails may restore the system area from a recovery copy.
enum class CopyRecovery { Restore, LeaveCard };

class CMessageStore {
public:
    CMessageStore();

    // Detects the variant, keeps its code whatever it is, and mounts that
    // layout. When that fails and the card holds a recovery copy of its
    // system or link block, the copy is put back and the card mounted again;
    // the notice hook then hears kRecoveredDirectoryNotice once. When the
    // copy cannot be put back (the block can no longer be erased or
    // written), the card is mounted read-only with the copy standing in for
    // the block, and the notice hook hears ReadOnlyReason() once.
    int Mount(BlockDevice& device, TwoModeQuestion& question, CopyRecovery recovery = CopyRecovery::Restore);
    void SetNoticeHook(std::function<void(const std::string&)> hook) { notice_ = std::move(hook); }
    bool RecoveredAtLastMount() const { return recovered_; }
    // Mounted from a recovery copy that could not be put back: messages read
    // as ever, but nothing is created, removed, allocated, freed or written
    // back. The reason says which block failed and what to do.
    bool IsReadOnly() const { return readOnlyView_ != nullptr; }
    const std::string& ReadOnlyReason() const { return readOnlyReason_; }
    int WriteBack();
    // Passed to every layout (CardLayout::SetRecoveryCopies); for the benchmark.
    void SetRecoveryCopies(bool on) {
        for (const auto& layout : layouts_) layout->SetRecoveryCopies(on);
    }
    std::uint32_t GetVariantCode() const { return code_; }
    const VariantDescriptor* GetVariant() const;

    std::uint32_t GetBlockCount() const;
    std::uint32_t GetBlockSize() const;
    std::uint32_t GetFreeBlockCount() const;
    std::uint32_t SeekBlock(std::uint32_t firstAddress, std::uint32_t offset) const;
    std::uint32_t RemainingInBlock(std::uint32_t firstAddress, std::uint32_t offset) const;
    std::uint32_t OffsetInBlock(std::uint32_t firstAddress, std::uint32_t offset) const;
    std::uint32_t ExtendChain(std::uint32_t firstAddress, std::uint32_t offset);
    std::uint32_t ExtendRemaining(std::uint32_t firstAddress, std::uint32_t offset);
    int FreeBlock(std::uint32_t address);

    std::uint32_t GetFolderCount() const;
    std::uint32_t GetSlotCount(std::uint32_t folder) const;
    std::string GetFolderName(std::uint32_t folder) const;
    std::uint32_t GetMessageCount(std::uint32_t folder) const;
    std::uint32_t GetFirstBlockAddress(std::uint32_t folder, std::uint32_t slot) const;
    std::optional<StoredMessage> GetMessageInfo(std::uint32_t folder, std::uint32_t slot) const;
    int RemoveSlot(std::uint32_t folder, std::uint32_t slot);
    std::string GetMessageFileName(std::uint32_t folder, std::uint32_t slot) const;
    std::string GetDefaultExtension() const;
    std::uint8_t GetRecordKind(std::uint32_t folder, std::uint32_t slot) const;

    std::optional<std::uint32_t> CreateMessage(std::uint32_t folder, const DateStamp& stamp, std::uint32_t length,
                                               std::uint8_t type);
    int WriteFileHeader(std::uint8_t type, std::uint32_t length, std::FILE* file) const;
    std::optional<NativeHeader> ReadFileHeader(std::FILE* file) const;

    // The layout of the current variant, or null with none (for inspection).
    const CardLayout* CurrentLayout() const;

private:
    CardLayout* Current() const;
    // Hands an operation to the current layout, or answers `none` without one.
    template <class Op>
    std::invoke_result_t<Op, CardLayout&> Ask(std::invoke_result_t<Op, CardLayout&> none, Op op) const {
        CardLayout* layout = Current();
        return layout ? op(*layout) : none;
    }

    // The same for operations that change the card, which a read-only
    // store refuses.
    template <class Op>
    std::invoke_result_t<Op, CardLayout&> Change(std::invoke_result_t<Op, CardLayout&> refused, Op op) {
        return IsReadOnly() ? refused : Ask(refused, op);
    }

    std::vector<std::unique_ptr<CardLayout>> layouts_;  // one per variant, in table order
    int MountAsDetected(BlockDevice& device, TwoModeQuestion& question);
    // `failure`: the device's words for why the copy could not be put back.
    int MountFromCopy(BlockDevice& device, TwoModeQuestion& question, const FoundCopy& copy, const std::string& failure);

    std::uint32_t code_ = 0;
    bool recovered_ = false;
    std::unique_ptr<BlockDevice> readOnlyView_;  // what the layout reads through when read-only
    std::string readOnlyReason_;
    std::function<void(const std::string&)> notice_;
};

}  // namespace murmex
