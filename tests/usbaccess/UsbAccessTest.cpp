// The USB access library over the real stack: the device manager, the bridge
// driver and an emulated bridge.
#include <gtest/gtest.h>

#include <array>

#include "BridgeRig.h"
#include "hvtavrin.h"

namespace murmex {
namespace {

using bridge::TransferRecord;
using Kind = TransferRecord::Kind;

class UsbAccessTest : public ::testing::Test {
protected:
    // Closing after each test keeps a handle that FindUsbDev opened in one test from carrying into
    // the next. CloseUsbDev returns 1 even with nothing open, as the first test shows.
    void TearDown() override { CloseUsbDev(); }

    // 16u << 20 is 16,777,216 bytes. Each BridgeRig below serves this file as its card.
    test::TempCardImage image_{16u << 20};
};

// With no BridgeRig alive, the lookup finds nothing (0) and every transfer returns 0. Close still
// reports 1, and IsOHCI and fnHvtavrin give their fixed answers (1 and 42).
TEST_F(UsbAccessTest, WithoutABridgeNothingIsFoundAndNothingMoves) {
    EXPECT_EQ(FindUsbDev(0x6001), 0);
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ(UsbVendorCmdRead(3, 0, 0, 8, buffer.data()), 0);
    EXPECT_EQ(UsbVendorCmdWrite(10, 3, 0, 0, buffer.data()), 0);
    EXPECT_EQ(UsbDataRead(8, buffer.data()), 0);
    EXPECT_EQ(UsbDataWrite(8, buffer.data()), 0);
    EXPECT_EQ(CloseUsbDev(), 1);
    EXPECT_EQ(IsOHCI(), 1);
    EXPECT_EQ(fnHvtavrin(), 42);
}

// A rig is present, but FindUsbDev is never called, so the handle stays closed. Each call returns
// 0 and the bridge counts no transfer at all.
TEST_F(UsbAccessTest, TransfersWithTheHandleClosedNeverReachTheBridge) {
    test::BridgeRig rig(image_.Path());
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ(UsbVendorCmdRead(3, 0, 0, 8, buffer.data()), 0);
    EXPECT_EQ(UsbDataReadPipe(8, buffer.data()), 0);
    EXPECT_EQ(UsbDataWrite(8, buffer.data()), 0);
    EXPECT_EQ(rig.Bridge().TransferCount(), 0u);
}

TEST_F(UsbAccessTest, VendorRequestsAndBulkDataReachTheBridge) {
    test::BridgeRig rig(image_.Path());
    // This test passes 0x6001 while later ones pass 0; each of those calls opens the emulated
    // bridge here.
    ASSERT_EQ(FindUsbDev(0x6001), 1);
    // Clearing the log drops the transfers FindUsbDev itself made, so the log holds only the four
    // calls below.
    rig.Bridge().ClearLog();

    std::array<std::uint8_t, 8> gpio{};
    gpio.fill(0xAA);
    EXPECT_EQ(UsbVendorCmdWrite(10, 3, 0, 0, nullptr), 1);  // no data stage
    EXPECT_EQ(UsbVendorCmdRead(3, 6, 0, 8, gpio.data()), 1);
    std::array<std::uint8_t, 32> bus{};
    EXPECT_EQ(UsbDataWrite(bus.size(), bus.data()), 1);
    EXPECT_EQ(UsbDataRead(bus.size(), bus.data()), 1);

    // Each record is kind, request or endpoint, value and length. The vendor write is request 10,
    // value 3, no data; the read is request 3, value 6, 8 bytes; bulk goes out on 0x01 and in on
    // 0x82, 32 bytes each.
    const std::vector<TransferRecord> expected = {{Kind::ControlOut, 10, 3, 0},
                                                  {Kind::ControlIn, 3, 6, 8},
                                                  {Kind::BulkOut, 0x01, 0, 32},
                                                  {Kind::BulkIn, 0x82, 0, 32}};
    EXPECT_EQ(rig.Bridge().Log(), expected);
}

TEST_F(UsbAccessTest, FailuresLeaveTheCallersBufferAlone) {
    // refuse-clock=2 makes the bridge reject the vendor write with value 2. short makes its bulk
    // reads come back shorter than asked, which the first two cases below rely on.
    test::BridgeRig rig(image_.Path(), "refuse-clock=2,short");
    ASSERT_EQ(FindUsbDev(0), 1);
    EXPECT_EQ(UsbVendorCmdWrite(6, 2, 0, 0, nullptr), 0);  // the bridge refuses 12 MHz
    // Value 1 is accepted, so the link is up and each failure below comes from the read itself.
    EXPECT_EQ(UsbVendorCmdWrite(6, 1, 0, 0, nullptr), 1);

    struct Case {
        const char* what;
        int (*call)(std::uint8_t* buffer, std::size_t size);
    };
    // Each case gets the same 64-byte buffer filled with 0x5A. It must return 0 and leave every
    // byte as it was.
    const Case cases[] = {
        {"a short bulk packet", [](std::uint8_t* b, std::size_t n) { return UsbDataRead(static_cast<std::uint32_t>(n), b); }},
        {"the same through the pipe name", [](std::uint8_t* b, std::size_t n) { return UsbDataReadPipe(static_cast<std::uint32_t>(n), b); }},
        {"a vendor read the bridge stalls (no GPIO 16)",
         [](std::uint8_t* b, std::size_t n) { return UsbVendorCmdRead(3, 16, 0, static_cast<unsigned short>(n), b); }},
    };
    std::array<std::uint8_t, 64> before{};
    before.fill(0x5A);
    for (const Case& c : cases) {
        // A fresh copy per case, so a write by one case cannot mask another's.
        auto data = before;
        EXPECT_EQ(c.call(data.data(), data.size()), 0) << c.what;
        EXPECT_EQ(data, before) << c.what;
    }
}

TEST_F(UsbAccessTest, BytesAShortAnswerLeavesOutReadAsNoAnswer) {
    // GPIO 6 reads high after power-up: the answer is seven zeros and the level.
    struct Case {
        const char* options;
        std::array<std::uint8_t, 8> read;
    };
    // short-answers=N drops the last N bytes of the 8-byte answer. The call still returns 1, and
    // each dropped byte reads 0xFF instead of the 0x5A fill. For example, N=3 keeps five zeros and
    // turns the last two zeros and the level byte into 0xFF.
    const Case cases[] = {
        {"", {0, 0, 0, 0, 0, 0, 0, 1}},
        {"short-answers=1", {0, 0, 0, 0, 0, 0, 0, 0xFF}},
        {"short-answers=3", {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}},
        {"short-answers=8", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        test::BridgeRig rig(image_.Path(), c.options);
        ASSERT_EQ(FindUsbDev(0), 1);
        std::array<std::uint8_t, 8> gpio{};
        gpio.fill(0x5A);
        EXPECT_EQ(UsbVendorCmdRead(3, 6, 0, 8, gpio.data()), 1);
        EXPECT_EQ(gpio, c.read);
        // Closed inside the loop because each pass builds a new rig; TearDown closes only once,
        // after the last.
        CloseUsbDev();
    }
}

TEST_F(UsbAccessTest, AVendorReadThatFailsChangesNothing) {
    // unplug=1: the bridge leaves the bus after one transfer.
    test::BridgeRig rig(image_.Path(), "unplug=1");
    ASSERT_EQ(FindUsbDev(0), 1);
    std::array<std::uint8_t, 8> buffer{};
    buffer.fill(0x5A);
    UsbVendorCmdWrite(10, 3, 0, 0, nullptr);  // the bridge's last transfer
    // The read comes after the bridge has gone, so it returns 0, and the 0x5A fill must survive
    // byte for byte.
    EXPECT_EQ(UsbVendorCmdRead(3, 0, 0, 8, buffer.data()), 0);
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0x5A);
}

}  // namespace
}  // namespace murmex
