// The device manager, the bridge driver and the emulator backend together:
// what the USB access library sees of a bridge, request by request.
#include <gtest/gtest.h>

#include <vector>

#include "BridgeIds.h"
#include "BridgeRig.h"
#include "ConfigurationDescriptor.h"
#include "DeviceManager.h"
#include "PlainDevice.h"
#include "VendorRequest.h"

namespace murmex::usb {
namespace {

using bridge::TransferRecord;
using Kind = TransferRecord::Kind;

// A class that differs from the driver's interface class. Its list must stay empty even while a
// bridge is plugged in.
const Guid kOtherMakeClass{"{58519EFB-7E41-477B-8DF5-7B947261B6EA}"};

// Each test starts with one bridge on the emulated bus, opened through the device manager, and
// with an empty transfer log. A test therefore sees only the transfers its own calls cause.
class UsbStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The option string makes this emulated bridge refuse the clock request with value 2,
        // which the failing vendor request test relies on.
        rig_ = std::make_unique<test::BridgeRig>(image_.Path(), "refuse-clock=2");
        const auto paths = DeviceManager::Instance().InterfacePaths(kTavrinInterfaceClass);
        // Exactly one path is expected because the manager is a single instance shared by all
        // tests, so a bridge or device left plugged by an earlier test would show up here.
        ASSERT_EQ(paths.size(), 1u);
        file_ = DeviceManager::Instance().Open(paths.front());
        ASSERT_NE(file_, kInvalidFile);
        // Opening may itself put transfers on the bus. Clearing afterwards keeps them out of the
        // logs the tests compare.
        rig_->Bridge().ClearLog();
    }
    // This also runs after a test has reset rig_ and unplugged the bridge while file_ stayed open.
    void TearDown() override { DeviceManager::Instance().Close(file_); }

    // Encodes the record as the input of the vendor command. returned receives the count of bytes
    // the driver put into output.
    NtStatus Vendor(VendorRequestIn record, std::uint32_t& returned, std::span<std::uint8_t> output) {
        const auto input = record.Encode();
        return DeviceManager::Instance().DeviceIoControl(file_, kIoctlVendorCommand, input, output, returned);
    }

    // 16u << 20 is 16,777,216 bytes. It is declared before rig_, so it is destroyed after the rig
    // that was built on its path.
    test::TempCardImage image_{16u << 20};
    std::unique_ptr<test::BridgeRig> rig_;
    FileHandle file_ = kInvalidFile;
};

TEST_F(UsbStackTest, TheBridgeIsFoundByTheDriversInterfaceClassOnly) {
    const auto paths = DeviceManager::Instance().InterfacePaths(kTavrinInterfaceClass);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_NE(paths.front().find("/TavrinDevice"), std::string::npos);
    EXPECT_NE(paths.front().find(kTavrinInterfaceClass.text), std::string::npos);
    EXPECT_TRUE(DeviceManager::Instance().InterfacePaths(kOtherMakeClass).empty());
    EXPECT_EQ(DeviceManager::Instance().Open("/murmex/usb/no-such-device"), kInvalidFile);
}

TEST_F(UsbStackTest, EachBridgeAddedGetsTheNextUnitNumber) {
    test::TempCardImage second(16u << 20);
    const auto before = DeviceManager::Instance().InterfacePaths(kTavrinInterfaceClass).front();
    test::BridgeRig another(second.Path());
    const auto paths = DeviceManager::Instance().InterfacePaths(kTavrinInterfaceClass);
    ASSERT_EQ(paths.size(), 2u);
    // Reads the digits between "TavrinDevice" (12 characters) and the next '/', so a path holding
    // "TavrinDevice3/" gives 3.
    auto unit = [](const std::string& path) {
        const auto at = path.find("TavrinDevice") + 12;
        return std::stoi(path.substr(at, path.find('/', at) - at));
    };
    // Adding a bridge leaves the earlier path unchanged and lists the new one after it.
    EXPECT_EQ(paths[0], before);
    EXPECT_EQ(unit(paths[1]), unit(paths[0]) + 1);
}

TEST_F(UsbStackTest, ReadsChooseTheEndpointByLengthAndAreClipped) {
    struct Case {
        std::size_t asked;
        std::uint8_t endpoint;
        std::uint32_t onTheWire;
    };
    // Only a read of exactly 8 bytes goes to endpoint 0x83. Reads of 7 and 9 bytes go to 0x82, and
    // a read of 100000 bytes is clipped to 65536 on the wire.
    const Case cases[] = {{8, 0x83, 8}, {7, 0x82, 7}, {9, 0x82, 9}, {100000, 0x82, 65536}};
    for (const Case& c : cases) {
        // Cleared each round so the log holds only this read's single transfer.
        rig_->Bridge().ClearLog();
        std::vector<std::uint8_t> buffer(c.asked);
        std::uint32_t moved = 0;
        DeviceManager::Instance().Read(file_, buffer, moved);
        ASSERT_EQ(rig_->Bridge().Log().size(), 1u) << c.asked;
        EXPECT_EQ(rig_->Bridge().Log()[0], (TransferRecord{Kind::BulkIn, c.endpoint, 0, c.onTheWire})) << c.asked;
        EXPECT_LE(moved, 65536u);
    }
    // Nothing asked, nothing on the wire.
    rig_->Bridge().ClearLog();
    // Starts at 1 so the check below shows that the count was written back as 0.
    std::uint32_t moved = 1;
    EXPECT_EQ(DeviceManager::Instance().Read(file_, {}, moved), kStatusSuccess);
    EXPECT_EQ(moved, 0u);
    EXPECT_TRUE(rig_->Bridge().Log().empty());
}

TEST_F(UsbStackTest, WritesGoToEndpointOneClippedAt65536) {
    // 70000 bytes is above the 65536 cap, so exactly one transfer of 65536 bytes appears.
    std::vector<std::uint8_t> data(70000, 0xFF);
    std::uint32_t moved = 0;
    DeviceManager::Instance().Write(file_, data, moved);
    ASSERT_EQ(rig_->Bridge().Log().size(), 1u);
    EXPECT_EQ(rig_->Bridge().Log()[0], (TransferRecord{Kind::BulkOut, 0x01, 0, 65536}));
    EXPECT_EQ(moved, 65536u);  // the caller sees the short count and fails the transfer
}

TEST_F(UsbStackTest, VendorRequestsBecomeControlTransfers) {
    std::vector<std::uint8_t> output(kVendorOutputBytes);
    // Starting at 99 shows that each call writes returned: 0 for the request without a data stage,
    // 8 for the read.
    std::uint32_t returned = 99;

    VendorRequestIn mode;  // host to device without a data stage
    mode.request = 10;
    mode.value = 3;
    EXPECT_EQ(Vendor(mode, returned, output), kStatusSuccess);
    EXPECT_EQ(returned, 0u);

    VendorRequestIn gpio;
    gpio.request = 3;
    gpio.value = 0;
    gpio.length = 8;
    gpio.deviceToHost = true;
    EXPECT_EQ(Vendor(gpio, returned, output), kStatusSuccess);
    EXPECT_EQ(returned, 8u);

    // Each record carries the request, the value and the length of the data stage, which is 0 for
    // the mode request.
    const std::vector<TransferRecord> expected = {{Kind::ControlOut, 10, 3, 0}, {Kind::ControlIn, 3, 0, 8}};
    EXPECT_EQ(rig_->Bridge().Log(), expected);
}

TEST_F(UsbStackTest, AFailingVendorRequestCompletesWithItsStatusAndNoBytes) {
    std::vector<std::uint8_t> output(kVendorOutputBytes);
    std::uint32_t returned = 99;
    VendorRequestIn clock;
    clock.request = 6;
    clock.value = 2;  // the emulated bridge refuses 12 MHz
    // The refusal comes from the rig option set in SetUp. The failing status is passed back and
    // returned drops from 99 to 0.
    EXPECT_FALSE(NtSuccess(Vendor(clock, returned, output)));
    EXPECT_EQ(returned, 0u);
}

TEST_F(UsbStackTest, IoControlsOtherThanTheVendorRequestAreRefusedOrIgnored) {
    std::vector<std::uint8_t> output(kVendorOutputBytes);
    std::uint32_t returned = 99;
    // kIoctl800 succeeds but moves no bytes, while an unknown code gets the invalid-parameter
    // status.
    EXPECT_EQ(DeviceManager::Instance().DeviceIoControl(file_, kIoctl800, {}, output, returned), kStatusSuccess);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(DeviceManager::Instance().DeviceIoControl(file_, 0x222008, {}, output, returned),
              kStatusInvalidParameter);

    // Records the driver cannot carry out safely: too short, more data than
    // the record holds, more data back than the caller's buffer takes.
    const std::vector<std::uint8_t> shortRecord(25);
    // A 25-byte input is too short to be a vendor record, so it is refused before any transfer.
    EXPECT_EQ(DeviceManager::Instance().DeviceIoControl(file_, kIoctlVendorCommand, shortRecord, output, returned),
              kStatusInvalidParameter);
    VendorRequestIn tooLong;
    tooLong.length = 18;
    // 18 bytes of data do not fit in the record, so the driver refuses the request.
    EXPECT_EQ(Vendor(tooLong, returned, output), kStatusInvalidParameter);
    VendorRequestIn tooMuchBack;
    tooMuchBack.deviceToHost = true;
    // 513 bytes back is more than the output buffer of kVendorOutputBytes can take.
    tooMuchBack.length = 513;
    EXPECT_EQ(Vendor(tooMuchBack, returned, output), kStatusInvalidParameter);
    // An empty log shows that none of the refused records reached the bus.
    EXPECT_TRUE(rig_->Bridge().Log().empty());
}

TEST_F(UsbStackTest, AnUnpluggedBridgeLeavesTheListAndItsHandleFails) {
    // Destroying the rig unplugs the bridge while file_ is still open. TearDown closes it later.
    rig_.reset();
    EXPECT_TRUE(DeviceManager::Instance().InterfacePaths(kTavrinInterfaceClass).empty());
    std::vector<std::uint8_t> buffer(8);
    std::uint32_t moved = 0;
    EXPECT_FALSE(NtSuccess(DeviceManager::Instance().Read(file_, buffer, moved)));
    // 12345 was never returned by Open, so it is rejected as an invalid handle rather than as a
    // lost device.
    EXPECT_EQ(DeviceManager::Instance().Read(12345, buffer, moved), kStatusInvalidHandle);
}

TEST_F(UsbStackTest, ABridgeThatLeavesTheBusByItselfIsRemovedAtTheNextLook) {
    test::TempCardImage second(16u << 20);
    // "unplug=1" lets this bridge carry one transfer and then leave the bus.
    test::BridgeRig leaving(second.Path(), "unplug=1");
    ASSERT_EQ(DeviceManager::Instance().InterfacePaths(kTavrinInterfaceClass).size(), 2u);
    // back() picks the bridge just added, since new paths are listed after older ones.
    const auto path = DeviceManager::Instance().InterfacePaths(kTavrinInterfaceClass).back();
    const FileHandle file = DeviceManager::Instance().Open(path);
    std::vector<std::uint8_t> buffer(8);
    std::uint32_t moved = 0;
    DeviceManager::Instance().Read(file, buffer, moved);  // its one transfer
    // The second read finds the bridge gone. The next listing drops its path, leaving only the
    // bridge from SetUp.
    EXPECT_EQ(DeviceManager::Instance().Read(file, buffer, moved), kStatusDeviceNotConnected);
    EXPECT_EQ(DeviceManager::Instance().InterfacePaths(kTavrinInterfaceClass).size(), 1u);
    DeviceManager::Instance().Close(file);
}

// A device on the bus that is not a bridge: no interface 0 in its configuration.
TEST_F(UsbStackTest, ADeviceTheDriverCannotStartPublishesNoInterface) {
    // The plain device's configuration has no interface 0, so only the SetUp bridge stays listed.
    // The device is unplugged again because the shared manager outlives the test.
    const DeviceId other = DeviceManager::Instance().PlugEmulated(std::make_shared<test::PlainDevice>());
    EXPECT_EQ(DeviceManager::Instance().InterfacePaths(kTavrinInterfaceClass).size(), 1u);
    DeviceManager::Instance().Unplug(other);
}

TEST(ConfigurationDescriptorTest, HostileLengthsEndTheWalk) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool parsed;
        std::size_t endpoints;
    };
    // 39 bytes in all: 9 for the configuration, 9 for interface 0 and 7 for each of the three
    // endpoints.
    const std::vector<std::uint8_t> bridge = {9, 2, 39, 0, 1, 1, 0, 0x80, 50,  // configuration
                                              9, 4, 0, 0, 3, 0xFF, 0, 0, 0,   // interface 0
                                              7, 5, 0x01, 2, 64, 0, 0,        // endpoints
                                              7, 5, 0x82, 2, 64, 0, 0,
                                              7, 5, 0x83, 2, 64, 0, 0};
    // Copies the valid descriptor with one byte changed, so each case differs from it in just that
    // place.
    auto withByte = [&](std::size_t at, std::uint8_t value) {
        auto copy = bridge;
        copy[at] = value;
        return copy;
    };
    // Offset 18 is the first byte of the first endpoint line and offset 32 that of the third. A
    // zero there leaves no endpoints, while a length of 200 keeps the first two. Offset 2 raises
    // the total past the 39 bytes present with all endpoints kept, and offset 1 changes the type.
    const Case cases[] = {
        {"whole", bridge, true, 3},
        {"zero-length descriptor", withByte(18, 0), true, 0},
        {"descriptor running past the total", withByte(32, 200), true, 2},
        {"total longer than the bytes", withByte(2, 250), true, 3},
        {"not a configuration", withByte(1, 4), false, 0},
        {"cut short", {9, 2, 39}, false, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseConfigurationDescriptor(c.bytes);
        // Only the changed type and the three-byte input are refused outright. Every other case
        // still yields interface 0.
        ASSERT_EQ(parsed.has_value(), c.parsed) << c.what;
        if (!parsed) continue;
        const InterfaceInfo* interface = parsed->Find(0, 0);
        ASSERT_NE(interface, nullptr) << c.what;
        EXPECT_EQ(interface->endpoints.size(), c.endpoints) << c.what;
    }
}

TEST(BridgeIdsTest, ListsOfVendorAndProductIds) {
    EXPECT_EQ(ParseBridgeIds("1209:0001,abcd:EF01"), (std::vector<UsbId>{{0x1209, 0x0001}, {0xABCD, 0xEF01}}));
    // Only "7:8" survives. Five hex digits, a non-hex vendor, and a missing product or vendor each
    // drop their entry, and the empty entry between commas is skipped.
    EXPECT_EQ(ParseBridgeIds("12345:1,zz:1,1:,:2,,7:8"), (std::vector<UsbId>{{7, 8}}));
    EXPECT_TRUE(ParseBridgeIds("").empty());
}

}  // namespace
}  // namespace murmex::usb
