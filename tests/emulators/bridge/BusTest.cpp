// The bridge on its hub port: the power states the host puts it in, a port
// that went off until a reset, pipe resets, and what it still answers once
// it has left the bus. Every bus event is in the journal.
#include "BridgeWire.h"

namespace murmex::bridge::test {
namespace {

using usb::TransferStatus;
using K = TransferRecord::Kind;

// These are the power states as SetPower takes them: each is one more than its D number, the same
// numbering that sleep=Dn parses to.
constexpr std::uint8_t kD0 = 1, kD1 = 2, kD2 = 3, kD3 = 4;

// The firmware still has the SmartMedia bus mode it was given (a fresh
// firmware starts idle, where the ready flag reads 0).
bool ModeKept(Host& host) { return host.In(req::kReady, 0, 1).at(0) == 1; }

TEST(BridgeBusTest, BelowD0TransfersAreRefusedAndCounted) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image));
    bridge.EnableLog(true);
    Host host(bridge);
    // Setting mode 3 gives the firmware a SmartMedia bus mode, so ModeKept can later tell whether
    // its state survived.
    host.Out(req::kMode, 3);
    bridge.SetPower(kD2);

    std::vector<std::uint8_t> data(64);
    // A bulk transfer, a vendor control transfer and SetConfiguration are each refused with Asleep
    // below D0.
    EXPECT_EQ(bridge.Bulk(kBulkIn, data).status, TransferStatus::Asleep);
    EXPECT_EQ(host.Out(req::kMode, 3), TransferStatus::Asleep);
    EXPECT_EQ(bridge.SetConfiguration(1), TransferStatus::Asleep);
    EXPECT_EQ(bridge.AsleepRefusals(), 3u);
    // Only the mode write made before sleeping reached the firmware; the three refusals went to
    // AsleepRefusals instead.
    EXPECT_EQ(bridge.TransferCount(), 1u) << "refused transfers never reach the firmware";

    // Values outside 1 to 4 leave the power state alone and are not journaled, as the expected log
    // shows.
    bridge.SetPower(0);  // not device states: ignored
    bridge.SetPower(5);
    bridge.SetPower(kD0);
    EXPECT_TRUE(ModeKept(host));
    // The refused transfers are missing from the journal, while power changes appear with the
    // state in the value field.
    EXPECT_EQ(bridge.Log(), (std::vector<TransferRecord>{{K::ControlOut, req::kMode, 3, 0},
                                                         {K::Power, 0, kD2, 0},
                                                         {K::Power, 0, kD0, 0},
                                                         {K::ControlIn, req::kReady, 0, 1}}));
}

// The bridge keeps its state down to its sleep state; deeper, it wakes as if
// new.
TEST(BridgeBusTest, SleepingDeeperThanItsSleepStateLosesTheFirmwareState) {
    // Each case gives the parsed sleep state and the state slept in. The mode should be kept only
    // when the slept state is not deeper (numerically higher) than the sleep state.
    const struct {
        const char* option;
        std::uint8_t sleepState;
        std::uint8_t slept;
        bool kept;
    } cases[] = {{"", kD2, kD1, true},        {"", kD2, kD2, true},         {"", kD2, kD3, false},
                 {"sleep=D3", kD3, kD3, true}, {"sleep=D1", kD1, kD1, true}, {"sleep=D1", kD1, kD2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.option << " slept in D" << c.slept - 1);
        TempImage image(4 * kMiB);
        BridgeEmulator bridge(Options(image, c.option));
        Host host(bridge);
        EXPECT_EQ(bridge.SleepState(), c.sleepState);
        host.Out(req::kMode, 3);
        bridge.SetPower(c.slept);
        bridge.SetPower(kD0);
        EXPECT_EQ(ModeKept(host), c.kept);
    }
}

TEST(BridgeBusTest, PortOffRefusesTransfersUntilAPortResetStartsTheBridgeAfresh) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "port-off"));
    bridge.EnableLog(true);
    Host host(bridge);
    EXPECT_TRUE(bridge.Port().connected);
    // port-off starts the port connected but disabled.
    EXPECT_FALSE(bridge.Port().enabled);
    // SetConfiguration is not blocked by the disabled port. Vendor and bulk transfers are, and
    // they fail with Error without being counted.
    EXPECT_EQ(bridge.SetConfiguration(1), TransferStatus::Completed) << "configured before the port went off";
    EXPECT_EQ(host.Out(req::kMode, 3), TransferStatus::Error);
    std::vector<std::uint8_t> data(64);
    EXPECT_EQ(bridge.Bulk(kBulkIn, data).status, TransferStatus::Error);
    EXPECT_EQ(bridge.TransferCount(), 0u);

    bridge.ResetPort();
    EXPECT_TRUE(bridge.Port().enabled);
    EXPECT_EQ(host.Out(req::kMode, 3), TransferStatus::Completed);
    EXPECT_TRUE(ModeKept(host));
    bridge.ResetPipe(kBulkIn);
    EXPECT_TRUE(ModeKept(host)) << "a pipe reset leaves the firmware alone";
    bridge.ResetPort();
    EXPECT_FALSE(ModeKept(host)) << "a port reset resets the bridge";
    // The transfers refused while the port was off are not journaled, so the journal starts at the
    // first port reset. The last read, after the second reset, finds the mode gone.
    EXPECT_EQ(bridge.Log(), (std::vector<TransferRecord>{{K::PortReset, 0, 0, 0},
                                                         {K::ControlOut, req::kMode, 3, 0},
                                                         {K::ControlIn, req::kReady, 0, 1},
                                                         {K::PipeReset, kBulkIn, 0, 0},
                                                         {K::ControlIn, req::kReady, 0, 1},
                                                         {K::PortReset, 0, 0, 0},
                                                         {K::ControlIn, req::kReady, 0, 1}}));
}

TEST(BridgeBusTest, PortStaysEnabledAndCompletionsStayInlineUnlessAsked) {
    TempImage image(4 * kMiB);
    BridgeEmulator plain(Options(image));
    EXPECT_TRUE(plain.Port().connected && plain.Port().enabled);
    // Completions stay inline unless the async option is given.
    EXPECT_FALSE(plain.CompletesAsynchronously());
    EXPECT_TRUE(BridgeEmulator(Options(image, "async")).CompletesAsynchronously());
}

TEST(BridgeBusTest, OnceGoneItTakesNothingMore) {
    TempImage image(4 * kMiB);
    // With unplug=1, the bridge leaves right after its first transfer.
    BridgeEmulator bridge(Options(image, "unplug=1"));
    bridge.EnableLog(true);
    Host host(bridge);
    host.Out(req::kMode, 3);
    // The single mode write already used up the one transfer, so the bridge is gone by this point.
    ASSERT_FALSE(bridge.Attached());
    EXPECT_FALSE(bridge.Port().connected || bridge.Port().enabled);
    bridge.SetPower(kD2);
    bridge.ResetPort();
    bridge.ResetPipe(kBulkIn);
    // After departure, transfers report NoDevice rather than Asleep even though SetPower asked for
    // D2, and nothing is added to AsleepRefusals.
    EXPECT_EQ(host.Out(req::kMode, 3), TransferStatus::NoDevice) << "not Asleep: it is not there";
    EXPECT_EQ(bridge.SetConfiguration(1), TransferStatus::NoDevice);
    EXPECT_EQ(bridge.AsleepRefusals(), 0u);
    // Power, port and pipe events after departure are not journaled, but the refused transfer
    // still is.
    EXPECT_EQ(bridge.Log(), (std::vector<TransferRecord>{{K::ControlOut, req::kMode, 3, 0},
                                                         {K::ControlOut, req::kMode, 3, 0}}));
}

}  // namespace
}  // namespace murmex::bridge::test
