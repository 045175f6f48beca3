// Faults injected from the option string: the bridge must fail the way the
// option says, and only that way.
#include "BridgeWire.h"

namespace murmex::bridge::test {
namespace {

// One MMC data block; the CRC test splits a read slot into these 512 data bytes and the two CRC
// bytes that follow them.
constexpr std::size_t kBlock = 512;

// "refuse-clock=2" stalls only a clock request with value 2, while values 0 and 1 complete. Value
// 3 stalls as well, but as an unknown clock, so the injected refusal is not the only path to a
// stall.
TEST(BridgeFaultTest, RefusedClockStalls) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "refuse-clock=2"));
    Host host(bridge);
    EXPECT_EQ(host.Out(req::kClock, 2), usb::TransferStatus::Stall);
    EXPECT_EQ(host.Out(req::kClock, 1), usb::TransferStatus::Completed);
    EXPECT_EQ(host.Out(req::kClock, 0), usb::TransferStatus::Completed);
    EXPECT_EQ(host.Out(req::kClock, 3), usb::TransferStatus::Stall) << "no such clock";
}

// Under "short", every bulk IN ends one byte early: 32 slots give 32 * kSlot - 1 bytes, and an
// 8-byte status read gives 7. The 3-byte control read still returns all 3. Mode 3 and command 0x00
// with a read are issued first, so the bulk reads follow a read command.
TEST(BridgeFaultTest, ShortReadsEndOneByteEarly) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "short"));
    Host host(bridge);
    host.Out(req::kMode, 3);
    host.Chip(0x00, 0, req::kCommandRead);
    EXPECT_EQ(host.BulkIn(32 * kSlot).size(), 32 * kSlot - 1);
    EXPECT_EQ(host.BulkIn(8, kStatusIn).size(), 7u);
    EXPECT_EQ(host.In(req::kResponse, 0, 3).size(), 3u) << "control transfers stay whole";
}

TEST(BridgeFaultTest, ShortAnswersEndTheControlDataStageEarly) {
    struct Case {
        const char* option;
        std::size_t delivered;
    };
    // Each case pairs the option with the bytes that reach the caller of the 8-byte GPIO read:
    // "short-answers=1" gives 7 bytes, while 8 and 900 both give 0.
    for (const Case c : {Case{"short-answers=1", 7}, Case{"short-answers=8", 0}, Case{"short-answers=900", 0}}) {
        SCOPED_TRACE(c.option);
        TempImage image(4 * kMiB);
        BridgeEmulator bridge(Options(image, c.option));
        // GPIO 6 reads high after power-up; its level is the answer's last byte.
        std::vector<std::uint8_t> answer(8, 0xAA);
        // An IN vendor request for GPIO 6 (value 6) with length 8. It is sent straight to
        // bridge.Control, so result.transferred can be checked directly.
        const usb::ControlSetup gpio{usb::kDirectionIn | usb::kTypeVendor, req::kReadGpio, 6, 0, 8};
        const usb::TransferResult result = bridge.Control(gpio, answer);
        ASSERT_TRUE(result.Ok());
        EXPECT_EQ(result.transferred, c.delivered);
        // Everything from `delivered` on must be untouched: the last byte for the case with 7
        // delivered, and all eight for the cases with 0.
        const std::vector<std::uint8_t> untouched(answer.begin() + static_cast<std::ptrdiff_t>(c.delivered), answer.end());
        EXPECT_EQ(untouched, std::vector<std::uint8_t>(8 - c.delivered, 0xAA)) << "bytes past the end were written";
        // The bytes that were delivered are all zero.
        EXPECT_EQ(std::vector<std::uint8_t>(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(c.delivered)),
                  std::vector<std::uint8_t>(c.delivered, 0x00));

        Host host(bridge);
        EXPECT_EQ(host.Out(req::kMode, 3), usb::TransferStatus::Completed) << "OUT transfers stay whole";
        host.In(req::kReadGpio, 16, 8, usb::TransferStatus::Stall);  // a refusal stays a refusal
    }
}

// "refuse-mode=3" stalls mode 3. Chip command 0x90 then answers only 0xFF bytes, as on an idle
// bus. Mode 4 is not refused, and the same command then gets a first byte other than 0xFF.
TEST(BridgeFaultTest, RefusedModeStallsAndKeepsTheBusAsItWas) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "refuse-mode=3"));
    Host host(bridge);
    EXPECT_EQ(host.Out(req::kMode, 3), usb::TransferStatus::Stall);
    host.Chip(0x90);
    EXPECT_EQ(host.In(req::kResponse, 0, 3), std::vector<std::uint8_t>(3, 0xFF)) << "no chip on an idle bus";
    EXPECT_EQ(host.Out(req::kMode, 4), usb::TransferStatus::Completed);
    host.Chip(0x90);
    EXPECT_NE(host.In(req::kResponse, 0, 3).at(0), 0xFF);
}

// "unplug=3" detaches the bridge after three transfers: the mode OUT, the ready IN and the bulk
// IN. After that, control, bulk and SetConfiguration all report NoDevice.
TEST(BridgeFaultTest, UnplugsAfterNTransfers) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "unplug=3"));
    Host host(bridge);
    EXPECT_EQ(host.Out(req::kMode, 3), usb::TransferStatus::Completed);
    host.In(req::kReady, 0, 2);
    host.BulkIn(64);
    EXPECT_FALSE(bridge.Attached());
    EXPECT_EQ(host.Out(req::kMode, 3), usb::TransferStatus::NoDevice);
    std::vector<std::uint8_t> data(64);
    EXPECT_EQ(bridge.Bulk(kBulkIn, data).status, usb::TransferStatus::NoDevice);
    EXPECT_EQ(bridge.SetConfiguration(1), usb::TransferStatus::NoDevice);
    // Five counts the three transfers before the unplug and the two refused after it. The refused
    // SetConfiguration is not counted.
    EXPECT_EQ(bridge.TransferCount(), 5u);
}

// The image is filled with 0x5A. With "crc", the CID (CMD2) and the R1 to CMD3 carry a wrong CRC7,
// yet byte 0 and the end bit stay right.
TEST(BridgeFaultTest, CrcFaultSpoilsEveryCrcTheCardSends) {
    TempImage image(1 * kMiB, 0x5A);
    BridgeEmulator bridge(Options(image, "mmc,crc"));
    Host host(bridge);
    ASSERT_GT(host.MmcPowerUp(), 0);
    const auto cid = host.MmcR2(2);
    ASSERT_EQ(cid[0], 0x3F);
    EXPECT_NE(cid[16], crc::Crc7Byte(std::span(cid).subspan(1, 15)));
    const auto r1 = host.MmcR1(3, 1u << 16);
    ASSERT_EQ(r1[0], 3);
    EXPECT_NE(r1[5], crc::Crc7Byte(std::span(r1).first(5)));
    EXPECT_EQ(r1[5] & 1, 1) << "the end bit stays";

    // CMD7 with the same address selects the card, and CMD18 starts a read. The block holds the
    // image's 0x5A bytes, but the big-endian CRC16 after it does not match them.
    host.MmcR1(7, 1u << 16);
    host.Mmc(18, 0, req::kCommandRead);
    const auto slot = host.BulkIn(kSlot);
    const std::vector<std::uint8_t> data(slot.begin(), slot.begin() + kBlock);
    EXPECT_EQ(data, std::vector<std::uint8_t>(kBlock, 0x5A)) << "the data itself is sound";
    EXPECT_NE((slot[kBlock] << 8) | slot[kBlock + 1], crc::Crc16(data));
}

// Under "busy", after command 0x60, five polls of the ready request all read 0. Status bit 0x40
// also stays clear.
TEST(BridgeFaultTest, BusyChipNeverGetsReady) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "busy"));
    Host host(bridge);
    host.Out(req::kMode, 3);
    host.Chip(0x60, 0xD0000000);
    for (int poll = 0; poll < 5; ++poll) EXPECT_EQ(host.In(req::kReady, 0, 2).at(0), 0);
    EXPECT_EQ(host.ChipStatus() & 0x40, 0);
}

// Under "mmc,busy", a CMD24 single-block write leaves status byte 0 at 0 and a nonzero low nibble
// in byte 1.
TEST(BridgeFaultTest, BusyCardHoldsTheLineAndReportsBusyAfterWrites) {
    TempImage image(1 * kMiB);
    BridgeEmulator bridge(Options(image, "mmc,busy"));
    Host host(bridge);
    host.MmcSelectOnly();
    host.Mmc(24, 0, req::kCommandWrite);
    host.BulkOut(WriteStream(Pattern(kBlock, 1)));
    const auto status = host.BulkIn(8, kStatusIn);
    EXPECT_EQ(status[0], 0);
    EXPECT_NE(status[1] & 0x0F, 0);

    // An erase through CMD32, CMD33 and CMD38, then arm. Fifty 32-byte reads all return zeros, so
    // the line stays held for the whole poll.
    host.MmcR1(32, 0);
    host.MmcR1(33, 0);
    host.MmcR1(38);
    host.In(req::kArm, 0, 0);
    for (int read = 0; read < 50; ++read) ASSERT_EQ(host.BulkIn(32), std::vector<std::uint8_t>(32, 0x00)) << read;
}

// Under "nocard", commands 0xFF and 0x90 get only 0xFF bytes back. In MMC mode, power-up returns 0
// and enumeration finds no card.
TEST(BridgeFaultTest, NoCardAnswersNothing) {
    TempImage image(4 * kMiB);
    BridgeEmulator chipless(Options(image, "nocard"));
    Host host(chipless);
    host.Out(req::kMode, 3);
    host.Chip(0xFF);
    host.Chip(0x90);
    EXPECT_EQ(host.In(req::kResponse, 0, 3), std::vector<std::uint8_t>(3, 0xFF));

    BridgeEmulator empty(Options(image, "mmc,nocard"));
    Host mmcHost(empty);
    EXPECT_EQ(mmcHost.MmcPowerUp(), 0);
    EXPECT_TRUE(mmcHost.MmcEnumerate().empty());
}

}  // namespace
}  // namespace murmex::bridge::test
