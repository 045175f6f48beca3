// The marker-format messages on the cache through vexdll's exports: creating,
// describing, opening and deleting, and what a damaged block 0 may not make
// them do.
#include <algorithm>
#include <array>
#include <memory>

#include "RecorderFixture.h"

namespace murmex::test {
namespace {

constexpr std::uint32_t kDataFlag = 0x80000000;

class RecorderMessagesTest : public RecorderFixture {
protected:
    std::unique_ptr<VrMessage> message_ = std::make_unique<VrMessage>();
};

bool BlockOutOfSync(const std::vector<std::uint8_t>& check, std::uint32_t block) {
    return std::all_of(check.begin() + 4 * block, check.begin() + 4 * block + 4, [](std::uint8_t b) { return b == 0; });
}

TEST_F(RecorderMessagesTest, NewMessagesTakeTheBlocksTheirLengthNeeds) {
    struct Case {
        std::uint32_t folder;
        std::uint32_t length;
        std::uint32_t blocks;
        std::uint32_t seconds;
        std::uint32_t sectors;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0},                        // the header alone
        {1, 16256, 1, 15, 31},                  // data up to the block's end
        {2, 16257, 2, 15, 0},                   // one byte more: a second block
        {3, 10670, 1, 10, 21},                  // ten seconds of speech
        {0 | kDataFlag, 40000, 3, 0, 14},       // a data message has no seconds
    };
    OpenFresh();
    EXPECT_EQ(Get_VR_USize(0), 81920u);
    std::uint32_t nextBlock = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const auto data = Pattern(c.length, c.length);
        ASSERT_EQ(Open_VR_New_Message(c.folder, message_.get(), data.data(), c.length), 0u);
        EXPECT_EQ(message_->count, c.blocks);
        EXPECT_EQ(message_->seconds, c.seconds);
        EXPECT_EQ(message_->sectors, c.sectors);
        const auto check = CheckFile();
        for (std::uint32_t i = 0; i < c.blocks; ++i) {
            EXPECT_EQ(message_->blocks[i], nextBlock + i);
            EXPECT_TRUE(BlockOutOfSync(check, nextBlock + i));
        }
        // The cached first block: the header, then the data, then erased bytes.
        const auto first = Cached(nextBlock * kBlock, kBlock);
        const marker::MessageHeader h = marker::DecodeHeader(first);
        EXPECT_EQ(h.lastBlock, nextBlock + c.blocks - 1);
        EXPECT_EQ(h.blockCount, c.blocks);
        EXPECT_EQ(h.type, (c.folder & kDataFlag) ? 0x80 : 0);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + std::min<std::size_t>(c.length, kBlock - 128),
                               first.begin() + 128));
        nextBlock += c.blocks;
    }
    EXPECT_EQ(Get_VR_USize(0), 81920u + (nextBlock - 1) * kBlock);
    EXPECT_EQ(Get_VR_Messages(0), 2u);
    // Block 0 changed in the cache only: its changed pages wait to be sent.
    EXPECT_EQ(Get_ChkPage(0x200) & 0x40, 0u);
    EXPECT_EQ(Write_Page(0x200), 0x0FFFFFFFu);
}

TEST_F(RecorderMessagesTest, MessagesAreDescribedOpenedAndDeleted) {
    OpenFresh();
    const auto speech = Pattern(10670, 1);
    const auto file = Pattern(20000, 2);
    ASSERT_EQ(Open_VR_New_Message(0, message_.get(), speech.data(), speech.size()), 0u);
    ASSERT_EQ(Open_VR_New_Message(0 | kDataFlag, message_.get(), file.data(), file.size()), 0u);
    // Sent as a caller would: erase each block, then every page.
    for (std::uint32_t block = 0; block <= 3; ++block) {
        ASSERT_EQ(Erase_Block(block * kBlock), 0x0FFFFFFFu);
        for (std::uint32_t p = 0; p < 32; ++p) ASSERT_TRUE(vex_page_ok(Write_Page(block * kBlock + p * kPage)));
    }

    EXPECT_EQ(Get_VR_Message_Info(0, 0), 11u);  // seconds + 1
    EXPECT_EQ(Get_VR_Message_Info(0xAB000000u, 1), 0x70000000u + 2 * kBlock);
    EXPECT_EQ(Get_VR_Message_Info(0, 2), 0x7FFFFFFFu);
    EXPECT_EQ(Get_VR_Message_Info(4, 0), 0x7FFFFFFFu);

    ASSERT_EQ(Open_VR_Message(0, 1, message_.get()), 0u);
    EXPECT_EQ(message_->count, 2u);
    EXPECT_EQ(message_->blocks[0], 2u);
    EXPECT_EQ(message_->blocks[1], 3u);
    EXPECT_EQ(message_->type, 0x80);
    EXPECT_EQ(message_->seconds, 1u);
    EXPECT_EQ(message_->name[0], 0xFF);  // the header's filler, then the data
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 136, message_->name + 120));
    ASSERT_EQ(Open_VR_Message(0, 0, message_.get()), 0u);
    EXPECT_EQ(message_->seconds, 11u);
    EXPECT_EQ(message_->name[0], 0);

    // Deleting the first moves the second up; freed blocks read erased in
    // the cache and are no longer trusted where that changed them.
    ASSERT_EQ(Delete_VR_Message(0, 1, message_.get()), 0u);
    EXPECT_EQ(message_->seconds, 0u);
    EXPECT_EQ(Get_VR_Messages(0), 1u);
    EXPECT_EQ(Cached(3 * kBlock, kBlock), std::vector<std::uint8_t>(kBlock, 0xFF));
    EXPECT_EQ(Get_ChkPage(3 * kBlock) & 0x80, 0u);
    EXPECT_EQ(Get_VR_USize(0), 81920u + kBlock);
    ASSERT_EQ(Delete_VR_Message(0, 0, message_.get()), 0u);
    EXPECT_EQ(Get_VR_Messages(0), 0u);
    EXPECT_EQ(Cached(0x200, 2), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    EXPECT_TRUE(BlockOutOfSync(CheckFile(), 0));
    EXPECT_EQ(Delete_VR_Message(0, 0, message_.get()), 0x7FFFFFFFu);
    EXPECT_EQ(Open_VR_Message(0, 0, message_.get()), 0x7FFFFFFFu);
}

TEST_F(RecorderMessagesTest, ANewMessageThatDoesNotFitChangesNothing) {
    EditRecorderBlockZero([](std::span<std::uint8_t> zero) {
        for (std::uint16_t slot = 0; slot < 99; ++slot) SetEntry(zero, 1, slot, static_cast<std::uint16_t>(900 + slot % 100));
        for (std::uint32_t b = 900; b < 1000; ++b) SetLink(zero, b, marker::kChainEnd);
        WriteBE16(zero, marker::kBadListOffset, 1);  // block 1 is bad
        WriteBE16(zero, marker::kBadListOffset + 2, 3);
    });
    OpenFresh();
    const std::vector<std::uint8_t> zeroBefore = Cached(0, kBlock);
    const auto checkBefore = CheckFile();
    const std::vector<std::uint8_t> one(1, 0x42);
    EXPECT_EQ(Get_VR_Messages(1), 99u);
    EXPECT_EQ(Open_VR_New_Message(1, message_.get(), one.data(), 1), 0x0FFFFFFFu);  // the folder is full
    EXPECT_EQ(Open_VR_New_Message(4, message_.get(), one.data(), 1), 0x0FFFFFFFu);
    const std::vector<std::uint8_t> big(1000 * kBlock, 0);  // more than the free blocks
    EXPECT_EQ(Open_VR_New_Message(0, message_.get(), big.data(), big.size()), 0x0FFFFFFFu);
    EXPECT_EQ(message_->blocks[0], 0u);
    EXPECT_EQ(Cached(0, kBlock), zeroBefore);
    EXPECT_EQ(CheckFile(), checkBefore);

    // The bad blocks are passed over.
    const std::vector<std::uint8_t> two(20000, 0x42);
    ASSERT_EQ(Open_VR_New_Message(0, message_.get(), two.data(), two.size()), 0u);
    EXPECT_EQ(message_->blocks[0], 2u);
    EXPECT_EQ(message_->blocks[1], 4u);
}

TEST_F(RecorderMessagesTest, DamagedEntriesAndChainsAreNeverFollowedOutOfTheCard) {
    EditRecorderBlockZero([](std::span<std::uint8_t> zero) {
        SetEntry(zero, 0, 0, 5);
        SetEntry(zero, 0, 1, 0x0400);  // past the last block: the folder ends here
        SetEntry(zero, 1, 0, 0xFF00);  // empty to the store, not to the library
        SetEntry(zero, 2, 0, 8);
        SetEntry(zero, 2, 1, 0);       // the system block
        SetEntry(zero, 3, 0, 6);
        SetLink(zero, 5, 5);           // a loop
        SetLink(zero, 6, marker::kChainEnd);
        SetLink(zero, 8, 0x1234);      // off the card
    });
    OpenFresh();
    std::vector<std::uint8_t> header(kBlock, 0xFF);
    marker::EncodeHeader({0x0FFF, 0, 1000, 7, 0}, header);  // last block never reached
    recorder_.Put(5 * kBlock, header);
    recorder_.Put(8 * kBlock, header);
    marker::EncodeHeader({0x0FFF, 0x80, 0xFFFF, 7, 0}, header);  // more blocks than the card
    recorder_.Put(6 * kBlock, header);
    Plug();

    EXPECT_EQ(Get_VR_Messages(0), 1u);
    EXPECT_EQ(Get_VR_Messages(1), 0u);
    EXPECT_EQ(Get_VR_Messages(2), 1u);
    EXPECT_EQ(Get_VR_Messages(3), 1u);
    EXPECT_EQ(Get_VR_Messages(0xFFFFFFFFu), 0u);
    EXPECT_EQ(Get_VR_Message_Info(0, 1), 0x7FFFFFFFu);
    ASSERT_EQ(Open_VR_Message(0, 0, message_.get()), 0u);
    EXPECT_EQ(message_->count, 1u);  // the loop back to 5 ends the chain
    ASSERT_EQ(Open_VR_Message(2, 0, message_.get()), 0u);
    EXPECT_EQ(message_->count, 1u);
    EXPECT_EQ(Get_VR_Message_Info(2, 0), 8u);
    EXPECT_EQ(Get_VR_Message_Info(3, 0), 0x7FFFFFFFu);
    ASSERT_EQ(Delete_VR_Message(2, 0, message_.get()), 0u);
    EXPECT_EQ(Get_VR_Messages(2), 0u);
}

class EveryLink : public RecorderMessagesTest, public ::testing::WithParamInterface<char> {};

TEST_P(EveryLink, AMessageSentReachesTheRecorderAndComesBackIntoANewCache) {
    ASSERT_EQ(ram_file_make(image_.c_str(), check_.c_str()), 0u);
    Connect(GetParam());
    ASSERT_EQ(init_VR(image_.c_str(), check_.c_str()), 0u);
    const auto data = Pattern(20000, 3);
    ASSERT_EQ(Open_VR_New_Message(2 | kDataFlag, message_.get(), data.data(), data.size()), 0u);
    std::vector<std::uint32_t> blocks{0, message_->blocks[0], message_->blocks[1]};
    for (const std::uint32_t block : blocks) {
        ASSERT_EQ(Erase_Block(block * kBlock), 0x0FFFFFFFu);
        for (std::uint32_t p = 0; p < 32; ++p) ASSERT_EQ(Write_Page(block * kBlock + p * kPage), 0x0FFFFFFFu);
    }
    for (const std::uint32_t block : blocks)
        EXPECT_EQ(OnRecorder(block * kBlock, kBlock), Cached(block * kBlock, kBlock)) << "block " << block;
    close_VR();

    ASSERT_EQ(ram_file_make(image_.c_str(), check_.c_str()), 0u);
    if (GetParam() != 'U') Connect(GetParam());  // the bridge is bound again by the opening
    ASSERT_EQ(init_VR(image_.c_str(), check_.c_str()), 0u);
    EXPECT_EQ(Get_VR_Messages(2), 1u);
    EXPECT_EQ(Get_VR_Message_Info(2, 0), 0x70000000u + 2 * kBlock);
    ASSERT_EQ(Open_VR_Message(2, 0, message_.get()), 0u);
    ASSERT_EQ(message_->count, 2u);
    std::vector<std::uint8_t> back;
    std::array<std::uint8_t, kPage> page{};
    for (std::uint32_t i = 0; i < 2; ++i)
        for (std::uint32_t p = 0; p < 32; ++p) {
            ASSERT_TRUE(vex_page_ok(Read_Page(page.data(), message_->blocks[i] * kBlock + p * kPage)));
            back.insert(back.end(), page.begin(), page.end());
        }
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin() + 128));
}

INSTANTIATE_TEST_SUITE_P(Links, EveryLink, ::testing::Values('N', '9', 'U'),
                         [](const auto& info) { return info.param == 'U' ? std::string("Usb") : info.param == '9' ? std::string("Direct") : std::string("Driver"); });

}  // namespace
}  // namespace murmex::test
