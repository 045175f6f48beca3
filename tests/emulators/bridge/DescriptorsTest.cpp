// The bridge as the USB stack sees it: descriptors, configuration, the
// journal of transfers, and requests that make no sense.
#include "BridgeWire.h"
#include "ConfigurationDescriptor.h"

namespace murmex::bridge::test {
namespace {

TEST(BridgeDescriptorsTest, DeviceAndConfiguration) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image));

    // This is the standard 18-byte device descriptor: its length, type 1, vendor and product ids
    // little-endian at offsets 8 and 10, and one configuration in the last byte.
    const auto device = bridge.DeviceDescriptor();
    ASSERT_EQ(device.size(), 18u);
    EXPECT_EQ(device[0], 18);
    EXPECT_EQ(device[1], 1);
    EXPECT_EQ(device[8] | (device[9] << 8), BridgeEmulator::kVendorId);
    EXPECT_EQ(device[10] | (device[11] << 8), BridgeEmulator::kProductId);
    EXPECT_EQ(device[17], 1);

    const auto config = bridge.ConfigurationDescriptor(0);
    // The size is one configuration header, one interface header and three 7-byte endpoint
    // descriptors, 9 + 9 + 21 = 39 bytes, and that total is repeated little-endian at offsets 2
    // and 3.
    ASSERT_EQ(config.size(), 9u + 9u + 3u * 7u);
    EXPECT_EQ(config[2] | (config[3] << 8), static_cast<int>(config.size()));
    EXPECT_EQ(config[5], 1);       // configuration value
    EXPECT_EQ(config[9 + 4], 3);   // endpoints of interface 0
    const std::uint8_t expected[3] = {0x01, 0x82, 0x83};
    for (int i = 0; i < 3; ++i) {
        // Endpoint descriptors follow the two 9-byte headers at offsets 18, 25 and 32. Each has
        // type 5, attributes 2 and a 64-byte maximum packet.
        const std::size_t at = 18 + 7 * static_cast<std::size_t>(i);
        EXPECT_EQ(config[at + 1], 5);
        EXPECT_EQ(config[at + 2], expected[i]);
        EXPECT_EQ(config[at + 3], 2);  // bulk
        EXPECT_EQ(config[at + 4] | (config[at + 5] << 8), 64);
    }
    // Only configuration index 0 exists; any other index gives an empty descriptor.
    EXPECT_TRUE(bridge.ConfigurationDescriptor(1).empty());

    EXPECT_EQ(bridge.SetConfiguration(1), usb::TransferStatus::Completed);
    // Value 1 is the only configuration; 0 is accepted and leaves the device unconfigured.
    EXPECT_EQ(bridge.SetConfiguration(2), usb::TransferStatus::Stall);
    EXPECT_EQ(bridge.SetConfiguration(0), usb::TransferStatus::Completed) << "unconfigured again";
}

TEST(BridgeDescriptorsTest, CountsEveryTransferAndLogsWhileEnabled) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image));
    Host host(bridge);
    // This transfer happens before logging is enabled, so it is counted but not journaled.
    host.Out(req::kMode, 3);
    bridge.EnableLog(true);
    host.In(req::kReady, 0, 2);
    host.BulkIn(100);
    host.BulkOut({1, 2, 3});
    // Request 99 is unknown and stalls, yet it is still counted and journaled.
    host.Out(99, 0, {}); // stalls, still a transfer
    bridge.EnableLog(false);
    host.BulkIn(1);

    // Six transfers are counted: the mode write, the four journaled ones, and the final BulkIn
    // after EnableLog(false).
    EXPECT_EQ(bridge.TransferCount(), 6u);
    using K = TransferRecord::Kind;
    // The record fields are kind, request or endpoint, value and length. The lengths are those
    // asked for, and the BulkOut length is its 3 data bytes.
    const std::vector<TransferRecord> expected{{K::ControlIn, 5, 0, 2}, {K::BulkIn, 0x82, 0, 100},
                                               {K::BulkOut, 0x01, 0, 3}, {K::ControlOut, 99, 0, 0}};
    EXPECT_EQ(bridge.Log(), expected);
    bridge.ClearLog();
    EXPECT_TRUE(bridge.Log().empty());
}

TEST(BridgeDescriptorsTest, NonsenseIsRefusedNotObeyed) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "mmc"));
    Host host(bridge);
    using usb::TransferStatus;

    std::vector<std::uint8_t> buffer(64);
    // bmRequestType 0x80 with request 6 and value 0x0100 is the USB standard GET_DESCRIPTOR for
    // the device. Control hands only vendor requests to the firmware, so it stalls.
    const usb::ControlSetup standard{0x80, 6, 0x0100, 0, 18};  // a standard request is not the firmware's
    EXPECT_EQ(bridge.Control(standard, buffer).status, TransferStatus::Stall);
    // Modes 1, 0xFFFF and 0x0102 are refused by the firmware, while mode 3 is taken in the tests
    // that use it.
    EXPECT_EQ(host.Out(req::kMode, 1), TransferStatus::Stall);
    EXPECT_EQ(host.Out(req::kMode, 0xFFFF), TransferStatus::Stall);
    EXPECT_EQ(host.Out(req::kMode, 0x0102), TransferStatus::Stall);
    EXPECT_EQ(host.Out(req::kCommand, 0, {0xFF, 0x40}), TransferStatus::Stall);  // short packet
    EXPECT_EQ(host.Out(req::kWriteGpio, 0x0140), TransferStatus::Stall);         // pin 64
    // Reading pin 200 stalls, and kArm stalls when sent as an IN request.
    host.In(req::kReadGpio, 200, 8, TransferStatus::Stall);
    host.In(req::kArm, 0, 4, TransferStatus::Stall);
    // A zero-length response read completes with nothing.
    host.In(req::kResponse, 0, 0);
    std::vector<std::uint8_t> nothing;
    // 0x05 is not one of the bridge's endpoints.
    EXPECT_EQ(bridge.Bulk(0x05, nothing).status, TransferStatus::Stall);

    // Idle bus: responses and data are all ones, whatever the length asked.
    const auto response = host.In(req::kResponse, 0, 4096);
    // A 4096-byte response far exceeds the 64-byte packet size and is still filled completely.
    EXPECT_EQ(response, std::vector<std::uint8_t>(4096, 0xFF));
    EXPECT_EQ(host.BulkIn(100000), std::vector<std::uint8_t>(100000, 0xFF));
    // A 70000-byte write to the idle bus is still accepted.
    EXPECT_TRUE(host.BulkOut(std::vector<std::uint8_t>(70000, 0x00)).Ok());
    EXPECT_EQ(host.BulkIn(8, kStatusIn)[0], 0x01) << "no block written: no CRC status";
}

// A first read of the configuration takes 521 bytes: the second generation's
// is longer, and still a chain of descriptors that ends exactly at its total
// length, with the pipes in OUT, IN, IN order on interface 0's first setting.
TEST(BridgeDescriptorsTest, SecondGenerationConfigurationIsLongAndValid) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "gen2"));
    const auto device = bridge.DeviceDescriptor();
    EXPECT_EQ(device[10] | (device[11] << 8), BridgeEmulator::kGen2ProductId);

    const auto config = bridge.ConfigurationDescriptor(0);
    // The descriptor must be longer than 521 bytes, so a first read of that size cannot hold all
    // of it.
    EXPECT_GT(config.size(), 521u);
    EXPECT_EQ(config[2] | (config[3] << 8), static_cast<int>(config.size()));
    std::size_t at = 0;
    // The loop walks the chain by each descriptor's leading length byte. The at-least-2 check
    // stops a zero length from looping in place, the 100 cap bounds the walk, and the walk must
    // land exactly on the total length.
    for (int descriptors = 0; at < config.size() && descriptors < 100; ++descriptors) {
        ASSERT_GE(config[at], 2) << "at " << at;
        at += config[at];
    }
    EXPECT_EQ(at, config.size());

    const auto parsed = usb::ParseConfigurationDescriptor(config);
    ASSERT_TRUE(parsed);
    const usb::InterfaceInfo* pipes = parsed->Find(0, 0);
    ASSERT_NE(pipes, nullptr);
    std::vector<std::uint8_t> addresses;
    for (const usb::EndpointInfo& endpoint : pipes->endpoints) {
        addresses.push_back(endpoint.address);
        EXPECT_EQ(endpoint.attributes, 2) << "bulk";
    }
    // Interface 0 setting 0 carries the second model's addresses, OUT then two INs, which are the
    // foreign list for the first model below.
    EXPECT_EQ(addresses, (std::vector<std::uint8_t>{0x02, 0x84, 0x86}));
    EXPECT_NE(parsed->Find(0, 1), nullptr) << "an alternate setting for a parser to keep apart";
    EXPECT_EQ(bridge.SetConfiguration(1), usb::TransferStatus::Completed);
}

// The same card traffic, each model on its own endpoints; the other model's
// addresses are not there.
TEST(BridgeDescriptorsTest, EachModelMovesDataOnItsOwnEndpointsOnly) {
    constexpr std::size_t kPage = 512;
    const struct {
        const char* option;
        std::uint8_t out, in, status;
        std::uint8_t foreign[3];
    } cases[] = {{"", 0x01, 0x82, 0x83, {0x02, 0x84, 0x86}}, {"gen2", 0x02, 0x84, 0x86, {0x01, 0x82, 0x83}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        TempImage image(4 * kMiB);
        // Page 0 holds pattern 3 before the bridge opens the image.
        image.Put(0, Pattern(kPage, 3));
        BridgeEmulator bridge(Options(image, c.option));
        Host host(bridge);
        host.Out(req::kMode, 3);

        // The value 1 << 8 puts 1 in its second byte to aim the write at page 1. The slot that
        // follows carries 512 page bytes padded with zeros to 544.
        host.Chip(0x80, 1u << 8, req::kCommandWrite);  // page 1
        std::vector<std::uint8_t> slot = Pattern(kPage, 4);
        slot.resize(kSlot, 0x00);
        ASSERT_TRUE(host.BulkOut(slot, c.out).Ok());
        // A read from page 0 returns two slots: page 0 in the first 512 bytes, and the page just
        // written at offset 544.
        host.Chip(0x00, 0, req::kCommandRead);
        const auto read = host.BulkIn(2 * kSlot, c.in);
        ASSERT_EQ(read.size(), 2 * kSlot);
        EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.begin() + kPage), Pattern(kPage, 3));
        EXPECT_EQ(std::vector<std::uint8_t>(read.begin() + kSlot, read.begin() + kSlot + kPage), Pattern(kPage, 4));
        // The status pipe answers 8 bytes on this model's own address.
        EXPECT_EQ(host.BulkIn(8, c.status).size(), 8u);

        for (const std::uint8_t endpoint : c.foreign) {
            std::vector<std::uint8_t> buffer(64);
            // The other model's addresses stall instead of moving data.
            EXPECT_EQ(bridge.Bulk(endpoint, buffer).status, usb::TransferStatus::Stall) << int{endpoint};
        }
    }
}

// The host's USB stack may address a vendor request to the device or to an
// endpoint; the journal keeps the bmRequestType it came with.
TEST(BridgeDescriptorsTest, VendorRequestsToDeviceOrEndpointAreTakenAlike) {
    using usb::TransferStatus;
    // In bmRequestType, 0x40 and 0x42 are vendor requests to the device and to an endpoint, and
    // 0xC0 and 0xC2 are the same requests device-to-host. An interface recipient (0x41), an other
    // recipient (0xC3), a class request (0x22) and a standard request (0x02) all stall.
    const struct {
        std::uint8_t type;
        std::uint8_t request;
        std::uint16_t value;
        std::uint16_t length;
        TransferStatus expected;
    } cases[] = {
        {0x40, req::kMode, 3, 0, TransferStatus::Completed},     {0x42, req::kMode, 3, 0, TransferStatus::Completed},
        {0xC0, req::kReadGpio, 6, 8, TransferStatus::Completed}, {0xC2, req::kReadGpio, 6, 8, TransferStatus::Completed},
        {0x41, req::kMode, 3, 0, TransferStatus::Stall},         {0xC3, req::kReadGpio, 6, 8, TransferStatus::Stall},
        {0x22, req::kMode, 3, 0, TransferStatus::Stall},         {0x02, req::kMode, 3, 0, TransferStatus::Stall},
    };
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image));
    bridge.EnableLog(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bmRequestType " << std::hex << int{c.type});
        std::vector<std::uint8_t> data(c.length);
        const usb::ControlSetup setup{c.type, c.request, c.value, 0, c.length};
        const usb::TransferResult result = bridge.Control(setup, data);
        EXPECT_EQ(result.status, c.expected);
        if (c.request == req::kReadGpio && result.Ok()) {
            // Pin 6 reads 1 in byte 7 of the 8-byte reply.
            EXPECT_EQ(data.at(7), 1);
        }

        const auto kind = setup.IsIn() ? TransferRecord::Kind::ControlIn : TransferRecord::Kind::ControlOut;
        // Stalled requests are journaled too, so the last record always belongs to the current
        // case.
        const auto logged = bridge.Log().back();
        EXPECT_EQ(logged, (TransferRecord{kind, c.request, c.value, c.length, c.type}));
        // The record keeps bmRequestType, so flipping the endpoint-recipient bit makes it unequal,
        // yet a record built without a type still compares equal.
        EXPECT_NE(logged, (TransferRecord{kind, c.request, c.value, c.length, std::uint8_t(c.type ^ 0x02)}));
        EXPECT_EQ(logged, (TransferRecord{kind, c.request, c.value, c.length})) << "an expectation may leave it out";
    }
}

TEST(BridgeDescriptorsTest, GpioReadsBackWhatWasSet) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image));
    Host host(bridge);
    // The asked pin's level comes back in byte 7 of the 8-byte reply, and pin 6 starts at 1.
    EXPECT_EQ(host.In(req::kReadGpio, 6, 8).at(7), 1) << "both slots start on the bus";
    // The value's low byte is the pin and its high byte the level: 0x0005 drives pin 5 to 0, and
    // 0x0105 drives it back to 1.
    host.Out(req::kWriteGpio, 0x0005);
    host.Out(req::kWriteGpio, 0x0105);
    EXPECT_EQ(host.In(req::kReadGpio, 5, 8).at(7), 1);
    // 0x0006 drives pin 6 to 0, which the next read shows.
    host.Out(req::kWriteGpio, 0x0006);
    EXPECT_EQ(host.In(req::kReadGpio, 6, 8).at(7), 0);
}

}  // namespace
}  // namespace murmex::bridge::test
