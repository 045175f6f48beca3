// The parts of the real-bus backend that need no bridge: the power
// capabilities read from sysfs, the id list the bus is searched for, and a
// backend's event thread and hotplug watch coming and going.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "LibusbBackend.h"
#include "LibusbBridgeIds.h"
#include "SysfsPower.h"

namespace murmex::usb {
namespace {

namespace fs = std::filesystem;

class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("murmex-sysfs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void Device(const std::string& location, const std::string& control) {
        fs::create_directories(root_ / location / "power");
        std::ofstream(root_ / location / "power" / "control") << control;
    }

    fs::path root_;
};

TEST_F(FakeSysfs, SleepStateFollowsRuntimeSuspendSetting) {
    struct Case {
        const char* location;
        std::optional<const char*> control;  // nothing: no such file
        DevicePower sleeping;
    } cases[] = {
        {"1-2", "auto\n", DevicePower::D2},
        {"1-2.3", "auto", DevicePower::D2},
        {"1-4", "on\n", DevicePower::D3},
        {"1-5", "", DevicePower::D3},
        {"1-6", "autosuspend\n", DevicePower::D3},
        {"1-7", std::nullopt, DevicePower::D3},
    };
    for (const auto& c : cases)
        if (c.control) Device(c.location, *c.control);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        const auto capabilities = SysfsCapabilities(root_, c.location);
        EXPECT_EQ(capabilities.For(SystemPower::Working), DevicePower::D0);
        for (auto system : {SystemPower::S1, SystemPower::S2, SystemPower::S3})
            EXPECT_EQ(capabilities.For(system), c.sleeping);
        EXPECT_EQ(capabilities.For(SystemPower::Hibernate), DevicePower::D3);
        EXPECT_EQ(capabilities.For(SystemPower::Shutdown), DevicePower::D3);
    }
}

TEST_F(FakeSysfs, LocationCannotLeaveTheTree) {
    // A "control" file reachable only by climbing out of the devices directory.
    Device("x", "auto");
    const fs::path inner = root_ / "devices";
    fs::create_directories(inner);
    EXPECT_TRUE(SysfsAutosuspend(root_, "x"));
    for (const char* location : {"../x", "..", ".", "", "a/../../x"}) EXPECT_FALSE(SysfsAutosuspend(inner, location)) << location;
}

class BridgeIdEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* set = std::getenv("MURMEX_BRIDGE_IDS")) saved_ = set;
    }
    void TearDown() override {
        if (saved_)
            setenv("MURMEX_BRIDGE_IDS", saved_->c_str(), 1);
        else
            unsetenv("MURMEX_BRIDGE_IDS");
    }
    std::optional<std::string> saved_;
};

TEST_F(BridgeIdEnvironment, BadEntriesAreNamedOnceAndSkipped) {
    EXPECT_EQ(BadBridgeIds("1209:0001,xyz,12345:1,:0001,abcd:ef01,"),
              (std::vector<std::string>{"xyz", "12345:1", ":0001"}));

    setenv("MURMEX_BRIDGE_IDS", "abcd:0001,nonsense", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(BridgeIdsToLookFor(), (std::vector<UsbId>{{0xABCD, 0x0001}}));
    BridgeIdsToLookFor();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "MURMEX_BRIDGE_IDS: 'nonsense' is not VVVV:PPPP (hexadecimal)\n");
}

TEST_F(BridgeIdEnvironment, UnsetMeansTheBuiltInListAndEmptyMeansNone) {
    unsetenv("MURMEX_BRIDGE_IDS");
    EXPECT_FALSE(BridgeIdsToLookFor().empty());
    setenv("MURMEX_BRIDGE_IDS", "", 1);
    EXPECT_TRUE(BridgeIdsToLookFor().empty());
}

// No bridge with this id exists; what is checked is that the event thread
// and the hotplug watch start and stop without hanging: a backend that only
// looked, one whose watch was stopped, one destroyed while watching.
TEST(LibusbBackendLifetime, WatchAndLookStopCleanly) {
    const std::vector<UsbId> nobody{{0xFFFF, 0xFFFE}};
    const auto began = std::chrono::steady_clock::now();
    for (int round = 0; round < 3; ++round) {
        LibusbBackend backend;
        EXPECT_TRUE(backend.Scan({}, {}).empty());
        EXPECT_TRUE(backend.Scan(nobody, {}).empty());
        if (round == 0) continue;
        int calls = 0;
        if (backend.StartHotplug(nobody, [&calls] { ++calls; })) {
            EXPECT_TRUE(backend.StartHotplug(nobody, [&calls] { ++calls; }));  // replaces the first watch
            if (round == 1) backend.StopHotplug();
        }
        EXPECT_TRUE(backend.Scan(nobody, {}).empty());
        EXPECT_EQ(calls, 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

}  // namespace
}  // namespace murmex::usb
