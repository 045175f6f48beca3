// The page cache through vexdll's exports, on the emulated recorder: opening
// the cache, the page operations, the bitmap calls, and hostile cache files.
#include <algorithm>
#include <array>

#include "RecorderFixture.h"

namespace murmex::test {
namespace {

using Page = std::array<std::uint8_t, kPage>;

// Drives the page cache through vexdll's exports against the emulated recorder and checks four
// things: the requests in the emulator's log, the recorder's image, the cached image and the
// 8192-byte check file. In that file each bit stands for one 512-byte page, so each byte covers
// eight pages and each 16384-byte block owns four bytes starting at 4 * block. BlockBits ANDs a
// block's four bytes together, so it gives 0xFF only when all 32 of the block's pages are trusted.
// Every test starts from the fixture, and most of them from OpenFresh.
std::uint8_t BlockBits(const std::vector<std::uint8_t>& check, std::uint32_t block) {
    return check[4 * block] & check[4 * block + 1] & check[4 * block + 2] & check[4 * block + 3];
}

// Adds nothing to the fixture; it exists so each test gets its own folder, recorder image and
// cache files.
class RecorderCacheTest : public RecorderFixture {};

TEST_F(RecorderCacheTest, OpeningAFreshCacheFetchesBlockZeroAndDistrustsOnlyTheBlocksThatChanged) {
    PutRecorderMessage(0, 0, 5, 3);
    PutRecorderMessage(1, 0, 9, 4);
    // The values 3 and 7 written at bytes 12 and 14 of block zero are what make blocks 3 and 7
    // count as changed, alongside message blocks 5 and 9.
    EditRecorderBlockZero([](std::span<std::uint8_t> zero) {
        WriteBE16(zero, 12, 3);
        WriteBE16(zero, 14, 7);
    });
    OpenFresh();

    // After the ping, opening fetches only pages 0 to 12 of block 0 (bytes 0 to 6655), never the
    // whole block.
    std::vector<std::string> expected{"X"};
    for (std::uint32_t k = 0; k < 13; ++k) {
        char line[32];
        std::snprintf(line, sizeof line, "R 0x%08x", k * kPage);
        expected.push_back(line);
    }
    EXPECT_EQ(Requests(), expected);
    const auto check = CheckFile();
    for (std::uint32_t block = 0; block < 1024; ++block) {
        const bool changed = block == 3 || block == 5 || block == 7 || block == 9;
        EXPECT_EQ(BlockBits(check, block), changed ? 0x00 : 0xFF) << "block " << block;
    }
    EXPECT_EQ(Cached(0, 13 * kPage), OnRecorder(0, 13 * kPage));
    EXPECT_EQ(Get_VR_Messages(0), 1u);
    EXPECT_EQ(Get_VR_USize(0), 81920u + 2 * kBlock);

    // Unchanged on the next run: the same 13 requests, no bit taken back.
    close_VR();
    Plug();
    ASSERT_EQ(init_VR(image_.c_str(), check_.c_str()), 0u);
    EXPECT_EQ(Requests(), expected);
    EXPECT_EQ(CheckFile(), check);
}

TEST_F(RecorderCacheTest, PagesAreFetchedOnceAndSentOnlyWhenOutOfSync) {
    PutRecorderMessage(0, 0, 5, 3);
    OpenFresh();
    const std::uint32_t page = 5 * kBlock + 3 * kPage;
    Page buffer{};
    // 0x0FFFFFFF means the page was fetched from the recorder; 0x7FFFFFFF means it came from the
    // cache without any request, which the unchanged log length confirms.
    EXPECT_EQ(Read_Page(buffer.data(), page), 0x0FFFFFFFu);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), OnRecorder(page, kPage).begin()));
    const std::size_t seen = Requests().size();
    EXPECT_EQ(Read_Page(buffer.data(), page), 0x7FFFFFFFu);
    EXPECT_EQ(Write_Page(page), 0x7FFFFFFFu);
    EXPECT_EQ(Requests().size(), seen);

    // Erased: the block's bits go and stay gone on the disk; a page sent
    // again is the cache's copy.
    EXPECT_EQ(Erase_Block(page + 100), 0x0FFFFFFFu);
    EXPECT_EQ(Requests().back(), "E 5");
    EXPECT_EQ(OnRecorder(5 * kBlock, kBlock), std::vector<std::uint8_t>(kBlock, 0xFF));
    EXPECT_EQ(BlockBits(CheckFile(), 5), 0);
    // After the erase the page is out of sync, so it is sent once (0x0FFFFFFF). A second send
    // finds it in sync and does nothing.
    EXPECT_EQ(Write_Page(page), 0x0FFFFFFFu);
    EXPECT_EQ(OnRecorder(page, kPage), Cached(page, kPage));
    EXPECT_EQ(Write_Page(page), 0x7FFFFFFFu);
}

TEST_F(RecorderCacheTest, ComparingFindsAPageTheRecorderChangedBehindTheCache) {
    OpenFresh();
    const std::uint32_t page = 7 * kBlock;
    Page buffer{};
    EXPECT_EQ(Comp_Page(buffer.data(), page), 0x7FFFFFFFu);  // in sync and equal
    recorder_.Put(page, Pattern(kPage, 1));
    // The emulator reads its image only when plugged, so replugging is what makes the changed page
    // visible to it.
    Plug();
    EXPECT_EQ(Read_Page(buffer.data(), page), 0x7FFFFFFFu);  // the cache does not know
    // On a mismatch Comp_Page fills the buffer with the recorder's page, stores it in the cache
    // and marks it in sync, so the next compare reports equal.
    EXPECT_EQ(Comp_Page(buffer.data(), page), 0x0FFFFFFFu);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), Pattern(kPage, 1));
    EXPECT_EQ(Cached(page, kPage), Pattern(kPage, 1));
    EXPECT_EQ(Comp_Page(buffer.data(), page), 0x7FFFFFFFu);
}

TEST_F(RecorderCacheTest, AddressesOutsideTheCacheAndLostAnswersFailWithTheAddress) {
    OpenFresh();
    Page buffer{};
    // The three addresses are an unaligned one, the first byte past the 16 MB card, and one far
    // beyond it. Each fails by returning the address itself.
    for (const std::uint32_t address : {kPage + 1, 1024 * kBlock, 0xFFFFFE00u}) {
        EXPECT_EQ(Read_Page(buffer.data(), address), address);
        EXPECT_EQ(Comp_Page(buffer.data(), address), address);
        EXPECT_EQ(Write_Page(address), address);
    }
    EXPECT_EQ(Erase_Block(1024 * kBlock), 1024 * kBlock);
    EXPECT_EQ(Read_Page(nullptr, kPage), kPage);

    // A recorder gone silent: nothing is marked in sync.
    const std::uint32_t page = 6 * kBlock;
    // The erase first takes the page out of sync, so the reads and sends that follow must really
    // reach the silent recorder.
    EXPECT_EQ(Erase_Block(page), 0x0FFFFFFFu);
    Plug(",stall=2");  // the ping's answer is all it gives
    EXPECT_EQ(Read_Page(buffer.data(), page), page);
    EXPECT_EQ(Write_Page(page), page);
    // 0x80 is the bit of the block's first page, because (6 * kBlock >> 9) & 7 is 0.
    EXPECT_EQ(Get_ChkPage(page) & 0x80, 0u);
    EXPECT_EQ(Erase_Block(page), page);
}

TEST_F(RecorderCacheTest, AnEraseWhoseAnswerIsLostLeavesTheBlockUntrustedOnTheDisk) {
    PutRecorderMessage(0, 0, 5, 3);
    OpenFresh();
    Page buffer{};
    for (std::uint32_t p = 0; p < 32; ++p) ASSERT_TRUE(vex_page_ok(Read_Page(buffer.data(), 5 * kBlock + p * kPage)));
    // Saving block 5's bits first shows that the failed erase itself is what clears them on disk.
    ASSERT_EQ(Write_ChkPage(5, 1), 0u);
    Plug(",stall=2");  // the recorder erases, its answer is lost
    EXPECT_EQ(Erase_Block(5 * kBlock), 5 * kBlock);
    EXPECT_EQ(OnRecorder(5 * kBlock, kBlock), std::vector<std::uint8_t>(kBlock, 0xFF));
    EXPECT_EQ(BlockBits(CheckFile(), 5), 0);
}

TEST_F(RecorderCacheTest, OpeningFailsWithoutFilesOrWhenBlockZeroCannotBeFetched) {
    // The missing paths, and a check file cut to 100 bytes instead of 8192, all fail with 8.
    ASSERT_EQ(ram_file_make(image_.c_str(), check_.c_str()), 0u);
    Plug();
    const std::string missing = (dir_ / "none").string();
    EXPECT_EQ(ram_file_make((dir_ / "no" / "such").c_str(), check_.c_str()), 8u);
    EXPECT_EQ(init_VR(missing.c_str(), check_.c_str()), 8u);
    EXPECT_EQ(init_VR(image_.c_str(), missing.c_str()), 8u);
    std::filesystem::resize_file(check_, 100);  // a check file of the wrong size
    EXPECT_EQ(init_VR(image_.c_str(), check_.c_str()), 8u);

    // Over USB without the card access library: 4096.
    ::setenv("MURMEX_PROGRAM_DIR", (dir_.string() + "/").c_str(), 1);
    // With MURMEX_PROGRAM_DIR pointing at the empty temp folder, init_USB returns 0 where Connect
    // expects 128.
    EXPECT_EQ(init_USB(0), 0);
    EXPECT_EQ(init_VR(image_.c_str(), check_.c_str()), 4096u);
    ::unsetenv("MURMEX_PROGRAM_DIR");

    // Page k of block 0 lost: 256 + k, and the cache is as it was, its
    // first eight pages still untrusted in memory too.
    for (const std::uint32_t k : {0u, 1u, 12u}) {
        SCOPED_TRACE(k);
        ASSERT_EQ(ram_file_make(image_.c_str(), check_.c_str()), 0u);
        WriteFileBytes(check_, 0, {0x00});
        PutRecorderMessage(0, 0, 5, 3);
        // The ping's reply is 2 bytes and each page reply is 2 + 513, so the stall lands just
        // before page k's reply. For k = 12 that is 2 + 6180 = 6182.
        Plug(",stall=" + std::to_string(2 + 515 * k));
        EXPECT_EQ(init_VR(image_.c_str(), check_.c_str()), 256 + k);
        // A failed opening neither trusts nor distrusts anything more: byte 0 stays 0 in memory,
        // and saving all 1024 blocks writes back the file unchanged.
        EXPECT_EQ(Get_ChkPage(0), 0u);
        EXPECT_EQ(Write_ChkPage(0, 1024), 0u);
        auto untouched = std::vector<std::uint8_t>(8192, 0xFF);
        untouched[0] = 0;
        EXPECT_EQ(CheckFile(), untouched);
        EXPECT_EQ(Cached(0, kBlock), std::vector<std::uint8_t>(kBlock, 0xFF));
        close_VR();
    }
}

TEST_F(RecorderCacheTest, BitmapCallsReachTheCheckFileOnlyWhenSavedAndStayInRange) {
    OpenFresh();
    // 20 * 16384 + 9 * 512 = 332288. Shifted right by 12 that is byte 81, and (332288 >> 9) & 7 =
    // 1 gives bit 0x40.
    const std::uint32_t page = 20 * kBlock + 9 * kPage;  // byte 81, bit 0x40
    EXPECT_EQ(Get_ChkPage(page), 0xFFu);
    // Set_ChkPage replaces the page's whole byte and returns the old one; the file changes only on
    // Write_ChkPage.
    EXPECT_EQ(Set_ChkPage(page, 0x12), 0xFFu);
    EXPECT_EQ(Get_ChkPage(page), 0x12u);
    EXPECT_EQ(CheckFile()[81], 0xFF);
    EXPECT_EQ(Write_ChkPage(20, 1), 0u);
    EXPECT_EQ(CheckFile()[81], 0x12);
    EXPECT_EQ(CheckFile()[4096 + 81], 0xFF);  // block 1044's bits, saved with block 20's
    EXPECT_EQ(Set_ChkPage(page, 0x34), 0x12u);
    // Read_ChkPage reloads the saved 0x12 over the unsaved 0x34.
    EXPECT_EQ(Read_ChkPage(20, 1), 0u);
    EXPECT_EQ(Get_ChkPage(page), 0x12u);

    // The ranges run past block 1024 or overflow with a huge count; each is refused with 8.
    for (const auto& [block, count] : {std::pair{1024u, 1u}, {1000u, 25u}, {0u, 0xFFFFFFFFu}}) {
        EXPECT_EQ(Read_ChkPage(block, count), 8u);
        EXPECT_EQ(Write_ChkPage(block, count), 8u);
    }
    // 32 MB is the first address past the 8192-byte bitmap, and both calls answer it with
    // 0xFFFFFFFF.
    EXPECT_EQ(Get_ChkPage(32u << 20), 0xFFFFFFFFu);
    EXPECT_EQ(Set_ChkPage(32u << 20, 0), 0xFFFFFFFFu);
}

TEST_F(RecorderCacheTest, ACardImageCopiedInBecomesTheCacheAndItsDirectory) {
    OpenFresh();
    TempCardImage card(std::uint64_t{1024} * kBlock);
    auto zero = card.Bytes(0, kBlock);
    // The card's directory points at block 7, and the chain ends there, making a one-block
    // message.
    WriteBE16(zero, marker::kDirectoryOffset, 7);
    WriteBE16(zero, marker::LinkEntryOffset(marker::kRecorderCard.LinkTableStart(), 7), marker::kChainEnd);
    card.Put(0, zero);
    card.Put(7 * kBlock, Pattern(kBlock, 7));
    EXPECT_EQ(FILE_testUSB(card.Path().c_str()), 0u);
    EXPECT_EQ(Cached(7 * kBlock, kBlock), Pattern(kBlock, 7));
    EXPECT_EQ(Get_VR_Messages(0), 1u);
    EXPECT_EQ(Get_VR_USize(0), 81920u + kBlock);
    EXPECT_EQ(FILE_testUSB((dir_ / "none.tmf").c_str()), 8u);
}

TEST(RecorderRecords, SumAndSpeechFormatRecord) {
    // The check byte of a read request for 0x00404200.
    const std::uint8_t request[] = {'R', 0x00, 0x40, 0x42, 0x00};
    EXPECT_EQ(ChkSumMake(request, sizeof request), 0xD4u);
    EXPECT_EQ(ChkSumMake(nullptr, 10), 0u);

    // Get_Header fills only the first 22 bytes; the other 28 stay zero.
    std::array<std::uint8_t, 50> format{};
    EXPECT_EQ(Get_Header(format.data()), 0u);
    std::array<std::uint8_t, 50> expected{0x22, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x2B, 0x04, 0, 0, 32, 0, 1, 0, 32, 0, 0x01, 0x00, 0xF0, 0x00};
    EXPECT_EQ(format, expected);
}

}  // namespace
}  // namespace murmex::test
