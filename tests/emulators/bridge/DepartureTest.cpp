// The bridge leaving the bus by itself: a time after its first use ("leave")
// or after a number of transfers ("unplug"). The host hears of it once, from
// the bridge's own thread, and transfers racing the departure either
// complete or find the bridge gone.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "BridgeWire.h"

namespace murmex::bridge::test {
namespace {

using namespace std::chrono_literals;
using usb::TransferStatus;

// What the host heard: how often, from which thread. Shared with the
// callback, which may outlive the test's own frame by a little.
class Heard : public std::enable_shared_from_this<Heard> {
public:
    // `also` runs first, on the departure's thread.
    std::function<void()> Callback(std::function<void()> also = {}) {
        return [self = shared_from_this(), also] {
            if (also) also();
            const std::lock_guard lock(self->mutex_);
            ++self->calls_;
            self->thread_ = std::this_thread::get_id();
            self->changed_.notify_all();
        };
    }
    bool WaitForCall(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return calls_ > 0; });
    }
    int Calls() {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    std::thread::id Thread() {
        const std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    std::thread::id thread_;
};

TEST(BridgeDepartureTest, LeavesTheGivenTimeAfterFirstUseAndSaysSoFromItsOwnThread) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "leave=100"));
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(bridge.Attached()) << "the clock starts at first use";

    const auto heard = std::make_shared<Heard>();
    const auto plugged = std::chrono::steady_clock::now();
    bridge.OnDeparture(heard->Callback());
    ASSERT_TRUE(heard->WaitForCall(5s));
    EXPECT_GE(std::chrono::steady_clock::now() - plugged, 100ms);
    EXPECT_NE(heard->Thread(), std::this_thread::get_id());
    EXPECT_FALSE(bridge.Attached());
    EXPECT_FALSE(bridge.Port().connected);
    std::vector<std::uint8_t> data(64);
    EXPECT_EQ(bridge.Bulk(kBulkIn, data).status, TransferStatus::NoDevice);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(heard->Calls(), 1);
}

TEST(BridgeDepartureTest, UnplugAfterTransfersIsHeardOnceFromTheBridgesThread) {
    TempImage image(4 * kMiB);
    BridgeEmulator bridge(Options(image, "unplug=2"));
    const auto heard = std::make_shared<Heard>();
    bridge.OnDeparture(heard->Callback());
    Host host(bridge);
    host.Out(req::kMode, 3);
    host.In(req::kReady, 0, 1);
    ASSERT_TRUE(heard->WaitForCall(5s));
    EXPECT_NE(heard->Thread(), std::this_thread::get_id());
    EXPECT_EQ(host.Out(req::kMode, 3), TransferStatus::NoDevice);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(heard->Calls(), 1);
}

TEST(BridgeDepartureTest, TransfersRacingTheDepartureCompleteOrFindItGone) {
    TempImage image(4 * kMiB);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        BridgeEmulator bridge(Options(image, "leave=" + std::to_string(round % 4)));
        const auto heard = std::make_shared<Heard>();
        bridge.OnDeparture(heard->Callback());
        const auto transferUntilGone = [&bridge] {
            std::vector<std::uint8_t> data(544);
            for (int i = 0; i < 1000000; ++i) {
                const TransferStatus status = bridge.Bulk(kBulkIn, data).status;
                if (status == TransferStatus::NoDevice) return true;
                if (status != TransferStatus::Completed) return false;
            }
            return false;
        };
        bool goneForFirst = false, goneForSecond = false;
        std::thread second([&] { goneForSecond = transferUntilGone(); });
        goneForFirst = transferUntilGone();
        second.join();
        EXPECT_TRUE(goneForFirst && goneForSecond);
        std::vector<std::uint8_t> data(8);
        EXPECT_EQ(bridge.Bulk(kStatusIn, data).status, TransferStatus::NoDevice) << "gone for good";
        ASSERT_TRUE(heard->WaitForCall(5s));
    }
}

TEST(BridgeDepartureTest, GoingAwayFirstCancelsTheDeparture) {
    TempImage image(4 * kMiB);
    const auto heard = std::make_shared<Heard>();
    {
        BridgeEmulator bridge(Options(image, "leave=100"));
        bridge.OnDeparture(heard->Callback());
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(heard->Calls(), 0);
}

// A host may drop its last hold on the bridge when it hears it has gone:
// the bridge is then destroyed on its own departure thread.
TEST(BridgeDepartureTest, TheHostMayLetGoOfTheBridgeWhenItHearsOfTheDeparture) {
    TempImage image(4 * kMiB);
    auto owner = std::make_shared<BridgeEmulator>(Options(image, "leave=10"));
    const auto heard = std::make_shared<Heard>();
    owner->OnDeparture(heard->Callback([&owner] { owner.reset(); }));
    ASSERT_TRUE(heard->WaitForCall(5s));
    EXPECT_EQ(owner, nullptr);
}

}  // namespace
}  // namespace murmex::bridge::test
