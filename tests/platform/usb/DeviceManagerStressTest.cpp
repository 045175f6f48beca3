// The device manager from many threads at once: bridges plugged under both
// drivers, pulled, ejected, restarted and leaving by themselves, while other
// threads open them, move data, close, list them, listen and put the system
// to sleep. Bounded in time; run under ThreadSanitizer too (MURMEX_TSAN).
// Nothing may crash or hang, and once every bridge is gone no device object
// may still hold one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BridgeEmulator.h"
#include "CardImages.h"
#include "DeviceManager.h"
#include "VendorRequest.h"

namespace murmex::usb {
namespace {

using namespace std::chrono_literals;

// The run ends when the plugging threads have done their rounds, or at the
// time budget, whichever comes first.
class Deadline {
public:
    explicit Deadline(std::chrono::seconds budget) : end_(std::chrono::steady_clock::now() + budget) {}
    bool Passed() const { return std::chrono::steady_clock::now() >= end_; }
    bool Over() const { return plugging == 0 || Passed(); }

    std::atomic<int> plugging{0};

private:
    std::chrono::steady_clock::time_point end_;
};

// Plugs bridges one after another on its own card image and takes each
// away in one of the ways a bridge goes.
void PlugAndTakeAway(unsigned seed, Deadline& deadline, std::mutex& gone,
                     std::vector<std::weak_ptr<UsbFunction>>& plugged) {
    static const char* const kOptions[] = {"", "async", "leave=3", "async,leave=1", "sleep=D3", "gen2"};
    static const char* const kDrivers[] = {"tavrin", "tavrin2"};
    test::TempCardImage image(16u << 20);
    std::mt19937 random(seed);
    auto& manager = DeviceManager::Instance();
    for (int round = 0; round < 300 && !deadline.Passed(); ++round) {
        std::string options = image.Path();
        if (const std::string extra = kOptions[random() % std::size(kOptions)]; !extra.empty()) options += "," + extra;
        auto bridge = std::make_shared<bridge::BridgeEmulator>(bridge::ParseBridgeOptions(options));
        {
            std::lock_guard lock(gone);
            plugged.push_back(bridge);
        }
        const DeviceId id = manager.PlugEmulated(bridge, kDrivers[random() % 2]);
        bridge.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 8));
        switch (random() % 4) {
        case 0: break;
        case 1: manager.Eject(id); break;
        case 2: manager.Restart(id); break;
        case 3: manager.SystemPowerChange(random() % 2 ? SystemPower::S3 : SystemPower::Working); break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 4));
        manager.Unplug(id);
    }
    --deadline.plugging;
}

// Opens whatever bridge is there, moves a little through it, closes.
void UseBridges(unsigned seed, const Deadline& deadline, std::atomic<unsigned>& transfers) {
    std::mt19937 random(seed);
    auto& manager = DeviceManager::Instance();
    while (!deadline.Over()) {
        const auto paths = manager.InterfacePaths(kTavrinInterfaceClass);
        if (paths.empty()) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        const FileHandle file = manager.Open(paths[random() % paths.size()]);
        if (file == kInvalidFile) continue;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t moved = 0;
            if (random() % 2) {
                std::vector<std::uint8_t> block(random() % 2 ? 8 : 17408);
                if (NtSuccess(manager.Read(file, block, moved))) ++transfers;
            } else {
                VendorRequestIn gpio;
                gpio.request = 3;
                gpio.length = 8;
                gpio.deviceToHost = true;
                const auto input = gpio.Encode();
                std::vector<std::uint8_t> output(kVendorOutputBytes);
                if (NtSuccess(manager.DeviceIoControl(file, kIoctlVendorCommand, input, output, moved))) ++transfers;
            }
        }
        manager.Close(file);
    }
}

void LookAndListen(const Deadline& deadline, std::atomic<unsigned>& heard) {
    auto& manager = DeviceManager::Instance();
    while (!deadline.Over()) {
        const auto listener = manager.Listen([&heard](const BridgeEvent&) { ++heard; });
        for (const auto& bridge : manager.Bridges()) manager.Describe(bridge.location);
        std::this_thread::sleep_for(2ms);
        manager.StopListening(listener);
    }
}

TEST(DeviceManagerStress, ManyThreadsPlugUseAndPullBridgesUnderBothDrivers) {
    Deadline deadline(40s);
    deadline.plugging = 3;
    std::mutex gone;
    std::vector<std::weak_ptr<UsbFunction>> plugged;
    std::atomic<unsigned> transfers{0};
    std::atomic<unsigned> heard{0};

    std::vector<std::thread> threads;
    for (unsigned seed = 1; seed <= 3; ++seed)
        threads.emplace_back([&, seed] { PlugAndTakeAway(seed, deadline, gone, plugged); });
    for (unsigned seed = 11; seed <= 13; ++seed)
        threads.emplace_back([&, seed] { UseBridges(seed, deadline, transfers); });
    threads.emplace_back([&] { LookAndListen(deadline, heard); });
    for (auto& thread : threads) thread.join();

    EXPECT_GT(transfers.load(), 0u);
    EXPECT_GT(heard.load(), 0u);
    EXPECT_TRUE(DeviceManager::Instance().Bridges().empty());
    // Every bridge is gone from the stack: no device object, host device or
    // pending completion still holds one.
    for (const auto& bridge : plugged) EXPECT_TRUE(bridge.expired());
}

}  // namespace
}  // namespace murmex::usb

int main(int argc, char** argv) {
    // Only emulated bridges: a real bus is not looked at.
    ::setenv("MURMEX_BRIDGE_IDS", "", 1);
    ::unsetenv("MURMEX_BRIDGE_EMULATOR");
    ::unsetenv("MURMEX_BRIDGE_DRIVER");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
