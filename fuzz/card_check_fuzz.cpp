// Fuzzes the card check and its repair on any card, and a second job on
// the card afterwards: the check must end and name only blocks of the card;
// the repair must leave nothing it could have repaired; a delete and an
// upload on the repaired card must end, and a check after them as well.
//
// Input: a card image input (FuzzSupport.h), as card_image_fuzz takes, whose
// corpus serves here unchanged. The seeds add cards a cut delete left, and
// cards whose lost system block has a recovery copy under a header that was
// changed and signed again.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "Crc32.h"
#include "CCardDevice.h"
#include "CRecorder.h"
#include "CardCheck.h"
#include "CardRepair.h"
#include "FuzzCards.h"
#include "FuzzSupport.h"
#include "RecoveryCopy.h"
#include "VariantDetector.h"
#include "VariantTable.h"

namespace murmex {
namespace {

using fuzz::SeedFailed;

using fuzz::Broken;

// A card that does not mount has no block count of its own; the recovery
// copies found on it are numbered in their own blocks, at least 8 KB.
void ExpectBlocksOnCard(const CheckReport& report, std::uint64_t cardBytes) {
    const std::uint64_t blocks = report.mounted ? report.blockCount : cardBytes / 8192;
    for (const Finding& f : report.findings) {
        if (f.text.empty()) Broken("a finding without words");
        for (std::uint32_t b : f.blocks)
            if (b >= blocks) Broken("a finding names a block past the card");
    }
}

// The damage a cut job leaves, put on a card with one message: a free block
// that holds data, a chain no slot reaches, and a slot on a free block.
void Damage(const VariantDescriptor& v, const std::string& path, std::uint32_t lastUsed, std::uint32_t systemBlock,
            std::uint32_t linkBlock) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) SeedFailed(v, "opening the image");
    const auto put = [&](std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
        if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()))
            SeedFailed(v, "damaging the image");
    };
    const auto linkAt = [&](std::uint32_t block) -> std::uint64_t {
        if (v.IsDvr()) return std::uint64_t{linkBlock} * v.blockSize + 2 * block;
        return v.linkTableStart + 512 * (block / 128) + 2 * (block % 128);
    };
    const std::uint32_t spoilt = lastUsed + 1, lostHead = lastUsed + 2, lostTail = lastUsed + 3;
    put(std::uint64_t{spoilt} * v.blockSize, std::vector<std::uint8_t>(600, 0x21));
    std::vector<std::uint8_t> link(2);
    WriteBE16(link, 0, static_cast<std::uint16_t>(lostTail));
    put(linkAt(lostHead), link);
    WriteBE16(link, 0, v.IsDvr() ? static_cast<std::uint16_t>(lostTail) : CardLayout::kMarkerEnd);
    put(linkAt(lostTail), link);
    // Folder B's first slot names a free block: the marker format keeps the
    // block number first, the DVR formats behind the type byte.
    const std::uint64_t slotB = std::uint64_t{systemBlock} * v.blockSize + 512 +
                                (v.encoding == DirectoryEncoding::Marker ? 512
                                 : v.encoding == DirectoryEncoding::Generation0 ? 2048
                                                                                : 1024);
    std::vector<std::uint8_t> entry(v.encoding == DirectoryEncoding::Marker ? 2 : 10, 0);
    WriteBE16(entry, v.encoding == DirectoryEncoding::Marker ? 0 : 1, static_cast<std::uint16_t>(lastUsed + 5));
    put(slotB, entry);
    ::close(fd);
}

// The card as a delete cut short leaves it: the message's entry is gone
// from the card, its last block erased, its chain still in the link table.
void CutDelete(const VariantDescriptor& v, CRecorder& recorder, const MessageCursor& cursor, std::uint32_t lastUsed) {
    recorder.Store().RemoveSlot(cursor.folder, cursor.slot);
    if (!recorder.Store().WriteBack() || !recorder.Store().FreeBlock(lastUsed * v.blockSize))
        SeedFailed(v, "cutting a delete");
}

// A recovery copy of the system block, whose place on the card is erased,
// in block `copyBlock`; with a mask, its header's page mask set to it and
// signed again.
void LoseSystemBlockToACopy(const VariantDescriptor& v, CCardDevice& device, std::uint32_t systemBlock,
                            std::uint32_t copyBlock, std::optional<std::uint32_t> mask) {
    std::vector<std::uint8_t> content(v.blockSize);
    if (!device.ReadBlock(systemBlock * v.blockSize, content) || !device.EraseBlock(systemBlock * v.blockSize))
        SeedFailed(v, "erasing the system block");
    auto copy = EncodeRecoveryCopy({v.code, v.blockSize, systemBlock, 5}, content);
    if (!copy) SeedFailed(v, "encoding a recovery copy");
    if (mask) {
        WriteLE32(*copy, 24, *mask);
        WriteLE32(*copy, 32, crc::Crc32(std::span<const std::uint8_t>(*copy).first(32)));
    }
    if (!device.EraseBlock(copyBlock * v.blockSize) || !device.WriteBlock(copyBlock * v.blockSize, *copy))
        SeedFailed(v, "writing a recovery copy");
}

void WriteSeeds(const std::string& folder) {
    const std::string& path = fuzz::ScratchFile(".seed.tmf");
    for (const VariantDescriptor& v : AllVariants()) {
        CCardDevice device;
        CRecorder recorder;
        fuzz::MountBlankCard(v, path, device, recorder);
        MessageInfo info;
        info.length = v.blockSize + 900;
        const MessageCursor cursor =
            fuzz::PutMessage(v, recorder, device, 0, info, std::vector<std::uint8_t>(info.length, 0x42));
        if (!recorder.Store().WriteBack()) SeedFailed(v, "writing back");
        const CardLayout& layout = *recorder.Store().CurrentLayout();
        const std::uint32_t lastUsed = recorder.Store().SeekBlock(cursor.firstAddress, info.length - 1) / v.blockSize;
        Damage(v, path, lastUsed, layout.SystemBlockNumber(), layout.LinkBlockNumber());

        const std::size_t bytes = std::size_t{lastUsed + 2} * v.blockSize;  // as far as the spoilt free block
        const auto seedAs = [&](const std::string& name) {
            const std::vector<std::uint8_t> seed = fuzz::CardSeed(path, v.cardMegabytes, bytes);
            if (seed.empty()) SeedFailed(v, "reading");
            fuzz::WriteSeed(folder, VariantCodeText(v.code) + "-" + name, seed);
        };
        seedAs("damaged");

        fuzz::MountBlankCard(v, path, device, recorder);
        const MessageCursor doomed =
            fuzz::PutMessage(v, recorder, device, 0, info, std::vector<std::uint8_t>(info.length, 0x42));
        if (!recorder.Store().WriteBack()) SeedFailed(v, "writing back");
        CutDelete(v, recorder, doomed, lastUsed);
        seedAs("cut-delete");
        if (v.writeBack != WriteBackScheme::InPlace) continue;
        // The copy as written, then masks claiming every page and, on 8 KB
        // blocks, the page past the block.
        std::vector<std::optional<std::uint32_t>> masks = {std::nullopt, 0xFFFFFFFFu};
        if (v.blockSize / 512 < 32) masks.push_back((1u << (v.blockSize / 512)) | 1u);
        for (const std::optional<std::uint32_t> mask : masks) {
            fuzz::MountBlankCard(v, path, device, recorder);
            fuzz::PutMessage(v, recorder, device, 0, info, std::vector<std::uint8_t>(info.length, 0x42));
            if (!recorder.Store().WriteBack()) SeedFailed(v, "writing back");
            LoseSystemBlockToACopy(v, device, recorder.Store().CurrentLayout()->SystemBlockNumber(), lastUsed + 1, mask);
            char name[32];
            std::snprintf(name, sizeof name, "copy-mask-%08X", static_cast<unsigned>(mask.value_or(0)));
            seedAs(mask ? name : "copy");
        }
    }
}

// A delete of the first message and an upload of a small one, each written
// back, on whatever the card holds.
void SecondJob(CRecorder& recorder, CCardDevice& device) {
    for (std::uint32_t f = 0; f < recorder.GetFolderCount(); ++f) {
        if (recorder.GetMessageCount(f) == 0) continue;
        std::uint32_t failed = 0;
        (void)recorder.DeleteMessage(f, 0, device, nullptr, failed);
        break;
    }
    (void)recorder.Store().WriteBack();
    MessageInfo info;
    info.length = 700;
    MessageCursor cursor;
    if (recorder.CreateMessage(0, info) && recorder.OpenMessage(0, info.slot, device, cursor))
        (void)recorder.WriteMessage(std::vector<std::uint8_t>(info.length, 0x37), info.length, 1, cursor);
    (void)recorder.Store().WriteBack();
}

}  // namespace
}  // namespace murmex

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(murmex::WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace murmex;
    using fuzz::Broken;
    const auto input = fuzz::CardImageFromInput(data, size);
    if (!input) return 0;
    CCardDevice device;
    device.SetCardImageMode(true);
    if (!device.ConnectImage(input->path)) return 0;
    PresetTwoModeAnswer answer(input->twoModes);
    const std::uint64_t cardBytes = std::filesystem::file_size(input->path);
    CMessageStore store;
    CheckReport found = MountAndCheck(store, device, answer);
    ExpectBlocksOnCard(found, cardBytes);
    if (!found.mounted) {
        // All a repair may do there is put a recovery copy back; the card
        // that then mounts goes through the check and repair of any other.
        const std::size_t restored = RepairCard(store, device, found).repaired;
        if (restored > found.Repairable() || restored > 1) Broken("a repair on a card that does not mount");
        if (restored == 0) return 0;
        found = MountAndCheck(store, device, answer);
        ExpectBlocksOnCard(found, cardBytes);
        if (!found.mounted) return 0;
    }
    const RepairOutcome outcome = RepairCard(store, device, found);
    if (outcome.repaired != found.Repairable() || !outcome.failures.empty()) Broken("a repair that did not go through");
    CMessageStore after;
    const CheckReport left = MountAndCheck(after, device, answer);
    ExpectBlocksOnCard(left, cardBytes);
    if (!left.mounted) Broken("the repaired card does not mount");
    if (left.Repairable() != 0) Broken("the repair left something it could repair");

    CRecorder recorder;
    device.SetCardSize(16);
    if (!recorder.Store().Mount(device, answer)) Broken("the repaired card does not mount for a job");
    SecondJob(recorder, device);
    CMessageStore last;
    const CheckReport afterJob = MountAndCheck(last, device, answer);
    ExpectBlocksOnCard(afterJob, cardBytes);
    if (!afterJob.mounted) Broken("the card does not mount after a job");
    return 0;
}
