// MMC through the exported calls: identification and two-card selection,
// block writes in groups with one command, reads in slot groups, erase.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "KvcardFixture.h"

namespace murmex::test {
namespace {

constexpr std::uint64_t kCardBytes = 4u << 20;
constexpr std::uint32_t kBlock = 512;
// Each 512-byte block travels in a 544-byte slot on the bulk pipes, as the expected logs below
// show.
constexpr std::uint32_t kSlot = 544;

class KvcardMmc : public KvcardFixture {
protected:
    // The emulator always runs in "mmc" mode; any extra options follow it after a comma.
    std::string PlugCard(const std::vector<std::uint8_t>& content = {}, const std::string& options = "") {
        const std::string image = MakeImage(kCardBytes, 0xFF, content);
        PlugAndOpen(image, options.empty() ? "mmc" : "mmc," + options);
        return image;
    }

    // The log is cleared after identification, so a test sees only the transfers of the operation
    // it checks.
    void Identify() {
        std::uint32_t serial = 0;
        ASSERT_EQ(MMCCheckCard(&serial), 1) << "last error " << IOGetLastError();
        ClearLog();
    }
};

TEST_F(KvcardMmc, CheckIdentifiesTheCardAndSecondCheckOnlyProbes) {
    PlugCard();
    std::uint32_t serial = 0;
    ASSERT_EQ(MMCCheckCard(&serial), 1) << IOGetLastError();
    EXPECT_NE(serial, 0u);
    EXPECT_EQ(MMCGetSerialNumber(), serial);
    EXPECT_NE(MMCGetDeviceSize(), 0);
    EXPECT_NE(std::string(MMCGetProductName()), "");
    // A full identification ends by setting the selected card's clock.
    EXPECT_EQ(Log().back(), CtlOut(6, 0, 2)) << "selected card runs at 12 MHz";

    ClearLog();
    std::uint32_t again = 0;
    ASSERT_EQ(MMCCheckCard(&again), 1);
    EXPECT_EQ(again, serial);
    // Once the card is identified, a second check sends only these three transfers and returns the
    // same serial.
    EXPECT_EQ(Log(), (std::vector<TransferRecord>{BulkOut(1024), CtlOut(0, 7), CtlIn(1, 7)}));
}

TEST_F(KvcardMmc, CardNumberOneWithoutSecondCardFails) {
    PlugCard();
    EXPECT_EQ(MMCChangeCard(1), 1);
    std::uint32_t serial = 1;
    // With no mmc1 image behind card number 1, the check fails even though the change succeeded.
    EXPECT_EQ(MMCCheckCard(&serial), 0);
    // Still not identified: the next check is a full identification again.
    ClearLog();
    MMCCheckCard(&serial);
    // More than three transfers means a full identification ran, not the three-transfer probe.
    EXPECT_GT(Log().size(), 3u);
}

TEST_F(KvcardMmc, ChangeCardKeepsOnlyNumbersZeroAndOne) {
    PlugCard();
    // Pairs of the number asked and the number kept: any number above 1 falls back to 0.
    const std::pair<unsigned short, unsigned short> cases[] = {{1, 1}, {5, 0}, {0, 0}};
    for (auto [asked, kept] : cases) {
        EXPECT_EQ(MMCChangeCard(asked), 1);
        EXPECT_EQ(MMCGetCardNumber(), kept) << asked;
    }
}

TEST_F(KvcardMmc, CardNumberSelectsBetweenTwoCards) {
    const auto first = Pattern(kBlock, 10);
    const auto second = Pattern(kBlock, 20);
    const std::string secondImage = MakeImage(kCardBytes, 0xFF, second);
    // The mmc1 option supplies the second card's image; each card must return its own first block
    // and serial.
    PlugCard(first, "mmc1=" + secondImage);
    std::uint32_t serials[2] = {};
    for (unsigned short number : {0, 1}) {
        SCOPED_TRACE(number);
        ASSERT_EQ(MMCChangeCard(number), 1);
        ASSERT_EQ(MMCCheckCard(&serials[number]), 1) << IOGetLastError();
        std::vector<unsigned char> block(kBlock);
        ASSERT_EQ(MMCReadBlock(block.data(), 0, kBlock), 1);
        EXPECT_EQ(block, number == 0 ? first : second);
    }
    EXPECT_NE(serials[0], serials[1]);
}

TEST_F(KvcardMmc, HundredBlockWriteUsesGroupsOfThirtyTwoAndOneCommand) {
    const std::string image = PlugCard();
    Identify();
    const auto content = Pattern(100 * kBlock, 4);
    std::vector<unsigned char> data(content.begin(), content.end());
    // The address is in bytes, so the write starts at block 8.
    ASSERT_EQ(MMCWriteMultiBlock(data.data(), 8 * kBlock, kBlock, 100), 1) << IOGetLastError();

    std::vector<TransferRecord> expected{BulkOut(1024), CtlOut(8, 7)};
    // 100 blocks split into 32 + 32 + 32 + 4. Each group of slots is followed by one write-status
    // read, and a single write command opens them all.
    for (unsigned group : {32u, 32u, 32u, 4u}) {
        expected.insert(expected.end(), group, BulkOut(kSlot));
        expected.push_back(WriteStatus());
    }
    // One stop and one status query close the whole write.
    expected.push_back(CtlOut(0, 7));
    expected.push_back(CtlIn(11, 7));
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(ReadFileBytes(image, 8 * kBlock, content.size()), content);
}

// The group sizes of a write, read off the log: data streams between two
// status reads; and how many write commands opened them.
std::pair<std::vector<unsigned>, unsigned> WriteGroups(const std::vector<TransferRecord>& log) {
    std::vector<unsigned> groups;
    unsigned streams = 0, commands = 0;
    for (const auto& r : log) {
        // Only data slots and status reads are counted, so other transfers between them do not
        // change the group sizes.
        if (r == BulkOut(kSlot)) ++streams;
        if (r == CtlOut(8, 7)) ++commands;
        if (r == WriteStatus()) {
            groups.push_back(streams);
            streams = 0;
        }
    }
    return {groups, commands};
}

TEST_F(KvcardMmc, ARejectedGroupIsWrittenAgainInHalfTheGroupSize) {
    const std::string image = PlugCard({}, "reject-write=2");
    Identify();
    const auto content = Pattern(100 * kBlock, 7);
    std::vector<unsigned char> data(content.begin(), content.end());
    ASSERT_EQ(MMCWriteMultiBlock(data.data(), 0, kBlock, 100), 1) << IOGetLastError();
    const auto [groups, commands] = WriteGroups(Log());
    // The second group of 32 is rejected. The remaining 68 blocks are then sent as 16 + 16 + 16 +
    // 16 + 4, so the smaller group size holds to the end. The write is reopened with a second
    // command.
    EXPECT_EQ(groups, (std::vector<unsigned>{32, 32, 16, 16, 16, 16, 4}));
    EXPECT_EQ(commands, 2u);
    EXPECT_EQ(ReadFileBytes(image, 0, content.size()), content);
}

TEST_F(KvcardMmc, PowerUpGetsFortyTries) {
    const std::pair<const char*, int> cases[] = {{"ready-after=40", 1}, {"ready-after=41", 0}, {"ready-after=0", 0}};
    for (auto [option, identified] : cases) {
        SCOPED_TRACE(option);
        // Each case closes and unplugs first, so every option starts from a fresh bridge and an
        // unidentified card.
        IOClose();
        usb::DeviceManager::Instance().UnplugAll();
        PlugCard({}, option);
        std::uint32_t serial = 0;
        // Readiness on the 40th try still identifies the card; the 41st is too late, and so is the
        // option value 0.
        EXPECT_EQ(MMCCheckCard(&serial), identified);
        if (!identified) {
            EXPECT_EQ(IOGetLastError(), 4u);
        }
    }
}

TEST_F(KvcardMmc, AReadWithBadDataIsRetriedOnceAfterReidentifying) {
    PlugCard(Pattern(8 * kBlock, 8), "datacrc");
    Identify();
    std::vector<unsigned char> data(8 * kBlock, 0x5A);
    EXPECT_EQ(MMCReadMultiBlock(data.data(), 0, kBlock, 8), 0);
    // Error 9 remains after the retry also returns bad data.
    EXPECT_EQ(IOGetLastError(), 9u);
    // Two reads (command 18), with a full identification between them.
    const auto log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), CtlOut(7, 7)), 2);
    // Counting stops is how the test spots the full identification between the two read commands.
    EXPECT_GT(std::count(log.begin(), log.end(), CtlOut(0, 7)), 10);
}

// One block produces the same transfers as a multi-block write with a single slot and a single
// status read.
TEST_F(KvcardMmc, SingleBlockWriteIsAMultiBlockWriteOfOne) {
    const std::string image = PlugCard();
    Identify();
    auto data = Pattern(kBlock, 5);
    ASSERT_EQ(MMCWriteBlock(data.data(), 3 * kBlock, kBlock), 1) << IOGetLastError();
    EXPECT_EQ(Log(), (std::vector<TransferRecord>{BulkOut(1024), CtlOut(8, 7), BulkOut(kSlot), WriteStatus(),
                                                  CtlOut(0, 7), CtlIn(11, 7)}));
    EXPECT_EQ(ReadFileBytes(image, 3 * kBlock, kBlock), data);
}

TEST_F(KvcardMmc, TwentyBlockReadIsEightEightFourSlotsAndOneStop) {
    const auto content = Pattern(40 * kBlock, 6);
    PlugCard(content);
    Identify();
    std::vector<unsigned char> data(20 * kBlock);
    ASSERT_EQ(MMCReadMultiBlock(data.data(), 10 * kBlock, kBlock, 20), 1) << IOGetLastError();
    // 20 blocks arrive as bulk reads of 8, 8 and 4 slots under one read command, then a stop and a
    // status query.
    EXPECT_EQ(Log(), (std::vector<TransferRecord>{CtlOut(7, 7), BulkIn(8 * kSlot), BulkIn(8 * kSlot),
                                                  BulkIn(4 * kSlot), CtlOut(0, 7), CtlIn(1, 7)}));
    EXPECT_EQ(data, std::vector<unsigned char>(content.begin() + 10 * kBlock, content.begin() + 30 * kBlock));
}

TEST_F(KvcardMmc, ReadRefusesBlockLengthsThatWouldOverrunTheBuffer) {
    PlugCard();
    Identify();
    std::vector<unsigned char> data(4 * 256);
    // A 256-byte block length is refused before any transfer, so the log stays empty.
    EXPECT_EQ(MMCReadMultiBlock(data.data(), 0, 256, 4), 0);
    EXPECT_TRUE(Log().empty());
}

TEST_F(KvcardMmc, CardWithCorruptCrcsIsNeverIdentifiedNorRead) {
    PlugCard(Pattern(kBlock, 7), "crc");
    std::uint32_t serial = 0;
    // With corrupt CRCs the check fails, and the card stays unidentified for the read that
    // follows.
    EXPECT_EQ(MMCCheckCard(&serial), 0);
    std::vector<unsigned char> data(kBlock);
    // The read fails, its recovery identifies again and fails the same way.
    EXPECT_EQ(MMCReadBlock(data.data(), 0, kBlock), 0);
    EXPECT_NE(IOGetLastError(), 0u);
}

TEST_F(KvcardMmc, AnAnswerTheBridgeDoesNotSendIsNoResponse) {
    PlugCard({}, "short-answers=7");
    struct Case {
        unsigned short type;
        int (*fetch)(unsigned char*);
    };
    for (const Case c : {Case{0, MMCGetR1Response}, Case{1, MMCGetR2Response}, Case{3, MMCGetR3Response}}) {
        SCOPED_TRACE(c.type);
        // Command 13 is sent with argument 1 << 16, so each fetch reads the answer to that same
        // command.
        ASSERT_EQ(MMCSendCommand(0x40 | 13, 1u << 16, 0), 1);
        std::array<unsigned char, 17> response{};
        EXPECT_EQ(c.fetch(response.data()), 0);
        EXPECT_EQ(IOGetLastError(), 4u) << "no answer, not a malformed one";
        // A fetch that gets no answer fills the first response byte with 0xFF and reports error 4.
        EXPECT_EQ(response[0], 0xFF);
    }
}

TEST_F(KvcardMmc, EraseWaitsForBusyToEndAndKeepsTheNeighbours) {
    const auto content = Pattern(64 * kBlock, 8);
    const std::string image = PlugCard(content);
    Identify();
    // The end address is inclusive, so this erases exactly blocks 32 to 63.
    ASSERT_EQ(MMCEraseBlock(32 * kBlock, 64 * kBlock - 1), 1) << IOGetLastError();
    const auto log = Log();
    ASSERT_GE(log.size(), 8u);
    // These two entries are the busy polling the erase waits through before it finishes.
    EXPECT_EQ(log[6], CtlIn(2, 0));
    EXPECT_EQ(log[7], BulkIn(32));

    const auto erased = ReadFileBytes(image, 32 * kBlock, 32 * kBlock);
    // The erased blocks only need to be uniform, so the test compares them with their own first
    // byte and not with a fixed value.
    EXPECT_EQ(erased, std::vector<std::uint8_t>(erased.size(), erased.front()));
    EXPECT_EQ(ReadFileBytes(image, 0, 32 * kBlock), std::vector<std::uint8_t>(content.begin(), content.begin() + 32 * kBlock));
}

TEST_F(KvcardMmc, EraseOfACardThatNeverLeavesBusyFailsAsBusy) {
    PlugCard({}, "busy");
    std::uint32_t serial = 0;
    // The busy option affects only erases, so identification still succeeds; the erase then fails
    // with error 7.
    ASSERT_EQ(MMCCheckCard(&serial), 1) << IOGetLastError();  // busy only holds erases
    EXPECT_EQ(MMCEraseBlock(0, kBlock - 1), 0);
    EXPECT_EQ(IOGetLastError(), 7u);
}

}  // namespace
}  // namespace murmex::test
