// Fuzzes the card check and its repair on any card: the check must end and
// name only blocks of the card; the repair must leave nothing it could have
// repaired; a check of the repaired card must end as well.
//
// Input: a card image input (FuzzSupport.h), as card_image_fuzz takes, whose
// corpus serves here unchanged.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "CCardDevice.h"
#include "CRecorder.h"
#include "CardCheck.h"
#include "CardRepair.h"
#include "FuzzCards.h"
#include "FuzzSupport.h"
#include "VariantDetector.h"
#include "VariantTable.h"

namespace murmex {
namespace {

using fuzz::SeedFailed;

using fuzz::Broken;

void ExpectBlocksOnCard(const CheckReport& report) {
    for (const Finding& f : report.findings) {
        if (f.text.empty()) Broken("a finding without words");
        for (std::uint32_t b : f.blocks)
            if (b >= report.blockCount) Broken("a finding names a block past the card");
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
        const std::vector<std::uint8_t> seed = fuzz::CardSeed(path, v.cardMegabytes, bytes);
        if (seed.empty()) SeedFailed(v, "reading");
        fuzz::WriteSeed(folder, VariantCodeText(v.code) + "-damaged", seed);
    }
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
    CMessageStore store;
    const CheckReport found = MountAndCheck(store, device, answer);
    ExpectBlocksOnCard(found);
    if (!found.mounted) {
        if (RepairCard(store, device, found).repaired != 0) Broken("a repair on a card that does not mount");
        return 0;
    }
    const RepairOutcome outcome = RepairCard(store, device, found);
    if (outcome.repaired != found.Repairable() || !outcome.failures.empty()) Broken("a repair that did not go through");
    CMessageStore after;
    const CheckReport left = MountAndCheck(after, device, answer);
    ExpectBlocksOnCard(left);
    if (!left.mounted) Broken("the repaired card does not mount");
    if (left.Repairable() != 0) Broken("the repair left something it could repair");
    return 0;
}
