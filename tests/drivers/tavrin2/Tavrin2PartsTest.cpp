// The pieces of tavrin2 that decide something on their own: the idle power
// state from the bus's capabilities, and the gate that stop and removal wait
// at.
#include <gtest/gtest.h>

#include <chrono>

#include "IdlePower.h"
#include "RequestGate.h"

namespace murmex::tavrin2 {
namespace {

using usb::DevicePower;
using usb::SystemPower;

// Each row sets S1 to S3 and names the idle state expected. With D1, D2 and D3 it is D2, the
// deepest of them below D3. When every state is D3 or unspecified there is none. Working and
// Hibernate map to D0 and D3 in every row, whatever the sleeping states hold.
TEST(IdlePowerTest, TheDeepestSleepingStateThatKeepsTheDeviceBelowD3) {
    using P = DevicePower;
    struct Case {
        const char* what;
        P s1, s2, s3;
        std::optional<P> idle;
    };
    const Case cases[] = {
        {"a bridge that keeps its state in D2", P::D2, P::D2, P::D2, P::D2},
        {"S3 only in D3", P::D1, P::D2, P::D3, P::D2},
        {"only S1 below D3", P::D1, P::D3, P::D3, P::D1},
        {"all D3", P::D3, P::D3, P::D3, std::nullopt},
        {"unknown", P::Unspecified, P::Unspecified, P::Unspecified, std::nullopt},
    };
    for (const Case& c : cases) {
        // Only the S1, S2 and S3 entries are written; all other entries keep what a
        // default-constructed DeviceCapabilities holds.
        usb::DeviceCapabilities capabilities;
        capabilities.deviceState[static_cast<std::size_t>(SystemPower::S1)] = c.s1;
        capabilities.deviceState[static_cast<std::size_t>(SystemPower::S2)] = c.s2;
        capabilities.deviceState[static_cast<std::size_t>(SystemPower::S3)] = c.s3;
        EXPECT_EQ(IdlePowerState(capabilities), c.idle) << c.what;
        EXPECT_EQ(DevicePowerFor(capabilities, SystemPower::Working), P::D0) << c.what;
        EXPECT_EQ(DevicePowerFor(capabilities, SystemPower::Hibernate), P::D3) << c.what;
    }
}

// The gate refuses Enter before SetStarted. While a request is entered and a split is begun,
// QueryStop is refused; once both have ended it is granted. Enter then fails until EndStopPending,
// again from QueryRemove until CancelRemove, and again after MarkRemoved.
TEST(RequestGateTest, RequestsAreTakenOnlyWhileStartedAndNothingIsPending) {
    RequestGate gate;
    EXPECT_FALSE(gate.Enter());
    gate.SetStarted(true);
    ASSERT_TRUE(gate.Enter());
    gate.SplitBegun();
    EXPECT_FALSE(gate.QueryStop());  // a transfer in stages is out
    gate.SplitEnded();
    gate.Leave();
    EXPECT_TRUE(gate.QueryStop());
    EXPECT_FALSE(gate.Enter());
    gate.EndStopPending();
    gate.QueryRemove();
    EXPECT_FALSE(gate.Enter());
    gate.CancelRemove();
    EXPECT_TRUE(gate.Enter());
    gate.Leave();
    gate.MarkRemoved();
    EXPECT_FALSE(gate.Enter());
}

// An Enter without its Leave keeps the gate busy, so WaitUntilIdle returns false after its 50 ms
// bound. The two-second check only catches a wait far longer than asked. After Leave the same wait
// returns true.
TEST(RequestGateTest, WaitsForRequestsInFlightEndWithinTheirBound) {
    RequestGate gate;
    gate.SetStarted(true);
    ASSERT_TRUE(gate.Enter());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(gate.WaitUntilIdle(std::chrono::milliseconds(50)));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    gate.Leave();
    EXPECT_TRUE(gate.WaitUntilIdle(std::chrono::milliseconds(50)));
}

}  // namespace
}  // namespace murmex::tavrin2
