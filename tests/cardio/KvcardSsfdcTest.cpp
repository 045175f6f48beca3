// SmartMedia through the exported calls: page groups on the bulk pipes,
// program and erase results, chip identification and the protected blocks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "KvcardFixture.h"
#include "CInterface.h"

namespace murmex::test {
namespace {

constexpr std::uint64_t k32MB = 32u << 20;
constexpr std::uint32_t kPage = 512;
// A page record is 512 data bytes followed by 16 spare bytes, as Records and DataOf lay it out.
constexpr std::uint32_t kRecord = 528;
// The slot size is the only unit the multi-block calls accept; see the refusal test below.
constexpr std::uint32_t kSlot = 544;
// One erase block holds 32 pages of 512 bytes.
constexpr std::uint32_t kBlockBytes = 16384;

class KvcardSsfdc : public KvcardFixture {
protected:
    // Opens the bridge in SmartMedia mode, as the manager connects.
    void Open(const std::string& image, const std::string& options = "") {
        PlugAndOpen(image, options);
        // Mode 3 switches the bridge to SmartMedia. The log is cleared after it, so the tests see
        // only their own transfers.
        ASSERT_EQ(DEVICESelectMode(3), 1);
        ClearLog();
    }

    // Page records whose data part is `data`, spare bytes erased.
    static std::vector<unsigned char> Records(const std::vector<std::uint8_t>& data) {
        // Only whole pages are copied; a trailing partial page of data is dropped.
        std::vector<unsigned char> records(data.size() / kPage * kRecord, 0xFF);
        for (std::size_t p = 0; p < data.size() / kPage; ++p)
            std::copy_n(data.begin() + p * kPage, kPage, records.begin() + p * kRecord);
        return records;
    }
    // Reverses Records, keeping the first 512 bytes of each 528-byte record.
    static std::vector<std::uint8_t> DataOf(const std::vector<unsigned char>& records) {
        std::vector<std::uint8_t> data;
        for (std::size_t p = 0; p < records.size() / kRecord; ++p)
            data.insert(data.end(), records.begin() + p * kRecord, records.begin() + p * kRecord + kPage);
        return data;
    }
};

TEST_F(KvcardSsfdc, ReadOfFortyPagesIsOneFullAndOnePartialGroup) {
    const auto content = Pattern(40 * kPage, 1);
    Open(MakeImage(k32MB, 0xFF, content));
    // Sixteen extra bytes of 0xEE after the 40 records catch any write past the requested pages.
    std::vector<unsigned char> records(40 * kRecord + 16, 0xEE);
    ASSERT_EQ(SSFDCReadMultiBlock(records.data(), 0, kSlot, 40), 1);
    // 40 pages are read as one full group of 32 slots and a partial group of 8, under one read
    // command.
    EXPECT_EQ(Log(), (std::vector<TransferRecord>{CtlOut(7, 7), BulkIn(32 * kSlot), BulkIn(8 * kSlot)}));
    records.resize(40 * kRecord + 16);
    EXPECT_EQ(DataOf({records.begin(), records.begin() + 40 * kRecord}), content);
    EXPECT_EQ(std::vector<unsigned char>(records.end() - 16, records.end()), std::vector<unsigned char>(16, 0xEE))
        << "nothing written past the 40 records";
}

TEST_F(KvcardSsfdc, WriteGroupsOfSixtyFourSlotsAndOneStatus) {
    struct Case {
        std::uint32_t pages;
        std::vector<TransferRecord> bulk;
    };
    const Case cases[] = {
        {32, {BulkOut(32 * kSlot)}},
        {100, {BulkOut(64 * kSlot), BulkOut(36 * kSlot)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        // Each case plugs its own image and closes and unplugs at the end, so the next Open starts
        // fresh.
        const std::string image = MakeImage(k32MB);
        Open(image);
        const auto content = Pattern(c.pages * kPage, c.pages);
        auto records = Records(content);
        // The write starts at byte 2 * 16384, which is the third erase block.
        ASSERT_EQ(SSFDCWriteMultiBlock(records.data(), 2 * kBlockBytes, kSlot, c.pages), 1);
        EXPECT_EQ(Log().front(), CtlOut(8, 7));
        EXPECT_EQ(Only(Kind::BulkOut), c.bulk);
        EXPECT_EQ(Log().back(), CtlIn(1, 3));
        EXPECT_EQ(ReadFileBytes(image, 2 * kBlockBytes, content.size()), content);
        IOClose();
        usb::DeviceManager::Instance().UnplugAll();
    }
}

TEST_F(KvcardSsfdc, UnitOtherThanTheSlotSizeIsRefusedBeforeAnyTransfer) {
    Open(MakeImage(k32MB));
    std::vector<unsigned char> records(4 * kSlot);
    // A read unit of two slots and a write unit of one record are both refused before anything is
    // sent.
    EXPECT_EQ(SSFDCReadMultiBlock(records.data(), 0, 2 * kSlot, 2), 0);
    EXPECT_EQ(SSFDCWriteMultiBlock(records.data(), 0, kRecord, 2), 0);
    EXPECT_TRUE(Log().empty());
}

TEST_F(KvcardSsfdc, EraseClearsTheBlockAfterReadyPollAndStatus) {
    // The image is filled with 0x00, so an erased block stands out as 0xFF.
    const std::string image = MakeImage(k32MB, 0x00);
    Open(image);
    ASSERT_EQ(SSFDCEraseBlock(kBlockBytes), 1);
    const auto log = Log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front(), CtlOut(0, 7));
    EXPECT_EQ(log[1], CtlIn(5, 2));
    EXPECT_EQ(log[log.size() - 2], CtlOut(0, 7));
    EXPECT_EQ(log.back(), CtlIn(1, 3));
    EXPECT_EQ(ReadFileBytes(image, kBlockBytes, kBlockBytes), std::vector<std::uint8_t>(kBlockBytes, 0xFF));
    // The first bytes are checked to show that the block before the erased one is untouched.
    EXPECT_EQ(ReadFileBytes(image, 0, 16), std::vector<std::uint8_t>(16, 0x00));
}

TEST_F(KvcardSsfdc, ChipThatStaysBusyFailsAfterFivePollsWithoutStatusRead) {
    Open(MakeImage(k32MB), "busy");
    EXPECT_EQ(SSFDCEraseBlock(0), 0);
    EXPECT_EQ(IOGetLastError(), 7u);
    std::vector<TransferRecord> expected{CtlOut(0, 7)};
    expected.insert(expected.end(), 5, CtlIn(5, 2));
    // After five ready polls that all report busy, the erase gives up without reading the status.
    EXPECT_EQ(Log(), expected);
}

TEST_F(KvcardSsfdc, BadBlockFailsProgramAndErase) {
    struct Case {
        const char* options;
        int goodBlockErases;
    };
    // The second bridge sends no answer bytes, so nothing can be confirmed.
    // Read as zeros, the failed program would look done and the erase busy.
    for (const Case c : {Case{"bad=3", 1}, Case{"bad=3,short-answers=3", 0}}) {
        SCOPED_TRACE(c.options);
        Open(MakeImage(k32MB), c.options);
        auto records = Records(Pattern(32 * kPage, 3));
        EXPECT_EQ(SSFDCWriteMultiBlock(records.data(), 3 * kBlockBytes, kSlot, 32), 0);
        // The failed program reports error 13 and the failed erase error 12.
        EXPECT_EQ(IOGetLastError(), 13u);
        EXPECT_EQ(SSFDCEraseBlock(3 * kBlockBytes), 0);
        EXPECT_EQ(IOGetLastError(), 12u);
        EXPECT_EQ(SSFDCEraseBlock(4 * kBlockBytes), c.goodBlockErases);
        IOClose();
        usb::DeviceManager::Instance().UnplugAll();
    }
}

struct ChipCase {
    std::uint64_t imageBytes;
    unsigned char deviceCode;
    const char* name;
};

TEST_F(KvcardSsfdc, CheckIdentifiesEveryChipSize) {
    const ChipCase cases[] = {
        {4u << 20, 0xE3, "Unlnown card"}, {8u << 20, 0xE6, "8MB"},  {16u << 20, 0x73, "16MB"},
        {32u << 20, 0x75, "32MB"},        {64u << 20, 0x76, "64MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plug(MakeImage(c.imageBytes));
        cardio::CInterface card;
        // This test drives a CInterface object directly rather than through the exported calls,
        // and each case gets a new object.
        ASSERT_EQ(card.KernelIO().OpenPort(0, 0), 1);
        ClearLog();
        ASSERT_EQ(card.SSFDCCheckCard(), 1);
        EXPECT_EQ(card.SSFDCGetDeviceCode(), c.deviceCode);
        EXPECT_STREQ(card.SSFDCGetProductName(), c.name);
        EXPECT_EQ(card.SSFDCHasUniqueID(), 0);
        // The 64 MB chip needs its own bus mode.
        const bool big = c.deviceCode == 0x76;
        EXPECT_EQ(Log().back(), big ? CtlOut(6, 0, 2) : CtlIn(1, 3));
        usb::DeviceManager::Instance().UnplugAll();
    }
}

TEST_F(KvcardSsfdc, CheckFailsWithoutChipAndForMoreThanOneChip) {
    Open(MakeImage(k32MB), "nocard");
    EXPECT_EQ(SSFDCCheckCard(), 0);
    EXPECT_EQ(IOGetLastError(), 4u);
    // After a failed check the device code is 0.
    EXPECT_EQ(SSFDCGetDeviceCode(), 0);

    cardio::CInterface card;
    card.KernelIO().SetError(9);
    ClearLog();
    // Asking for two chips fails before any transfer and leaves the earlier error 9 unchanged.
    EXPECT_EQ(card.SSFDCCheckCardN(2), 0);
    EXPECT_EQ(card.KernelIO().GetLastError(), 9u);
    EXPECT_TRUE(Log().empty());
}

TEST_F(KvcardSsfdc, ThirtyTwoMegabyteChipKeepsItsLastBlockOfEachHalf) {
    const std::string image = MakeImage(k32MB, 0x00);
    Open(image);
    // Before any check the device code is 0 and nothing is refused.
    EXPECT_EQ(SSFDCEraseBlock(0xFFC000), 1);

    ASSERT_EQ(SSFDCCheckCard(), 1);
    ASSERT_EQ(SSFDCGetDeviceCode(), 0x75);
    // Once the chip is known as 0x75, the last erase block of each 16 MB half is protected, and so
    // is any page inside it such as 0x1FFC200. Each is refused with error 12 before any transfer.
    for (std::uint32_t address : {0xFFC000u, 0x1FFC000u, 0x1FFC200u}) {
        ClearLog();
        EXPECT_EQ(SSFDCEraseBlock(address), 0) << std::hex << address;
        EXPECT_EQ(IOGetLastError(), 12u);
        EXPECT_TRUE(Log().empty());
    }
    EXPECT_EQ(ReadFileBytes(image, 0x1FFC000, 16), std::vector<std::uint8_t>(16, 0x00));
    // The block just before the protected last block is erased normally.
    EXPECT_EQ(SSFDCEraseBlock(0x1FF8000), 1);
}

}  // namespace
}  // namespace murmex::test
