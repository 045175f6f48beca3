// The device manager as the plug-and-play and power managers: the requests it
// sends a device's stack as bridges come, go, are ejected, restarted and put
// to sleep, and what its listeners hear. Emulated bridges under both drivers,
// and a small raw driver of the test's own where a driver must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BridgeRig.h"
#include "DeviceManager.h"
#include "DeviceStack.h"
#include "PlainDevice.h"

namespace murmex::usb {
namespace {

using namespace std::chrono_literals;

// Four lowercase hex digits, zero-padded: 0x1209 gives 1209 and 1 gives 0001; eight bytes hold the
// four digits of any 16-bit value plus the terminator.
std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// What a listener heard, as `murmex bridge watch` words it.
std::string Describe(const BridgeEvent& event) {
    // One line per event, with the location as its second word, as in "arrived L 1209:0001
    // tavrin", "removed L surprise" or "power L D2"; AboutLocked relies on that spacing.
    switch (event.kind) {
    case BridgeEvent::Kind::Arrived:
        return "arrived " + event.location + " " + Hex4(event.vendor) + ":" + Hex4(event.product) + " " + event.driver;
    case BridgeEvent::Kind::Removed: return "removed " + event.location + (event.surprise ? " surprise" : " orderly");
    case BridgeEvent::Kind::Power: return "power " + event.location + " " + PowerName(event.power);
    }
    // Reached only for a kind outside the three cases.
    return "";
}

// Listens for the length of a test and keeps what it hears.
class Heard {
public:
    Heard() {
        // Lines are added under mutex_, and each new one wakes any EndsWith waiting on changed_.
        id_ = DeviceManager::Instance().Listen([this](const BridgeEvent& event) {
            std::lock_guard lock(mutex_);
            lines_.push_back(Describe(event));
            changed_.notify_all();
        });
    }
    // Stops the listener whose callback captures this, before the members it writes are destroyed.
    ~Heard() { DeviceManager::Instance().StopListening(id_); }

    // True once the lines about `location` end with `last` (waits up to 2 s).
    bool EndsWith(const std::string& location, const std::vector<std::string>& last) {
        std::unique_lock lock(mutex_);
        // The predicate is checked at once and on each notify, and after 2 s wait_for returns its
        // last value, so a tail that never appears gives false; lines arrived, power D2, power D0
        // end with power D2, power D0.
        return changed_.wait_for(lock, 2s, [&] {
            const auto about = AboutLocked(location);
            return about.size() >= last.size() && std::equal(last.begin(), last.end(), about.end() - last.size());
        });
    }
    std::vector<std::string> About(const std::string& location) {
        std::lock_guard lock(mutex_);
        return AboutLocked(location);
    }

private:
    // Caller holds mutex_; matching the location between spaces keeps it from picking up lines
    // about another location whose text merely contains it.
    std::vector<std::string> AboutLocked(const std::string& location) const {
        std::vector<std::string> about;
        for (const auto& line : lines_)
            if (line.find(" " + location + " ") != std::string::npos || line.ends_with(" " + location))
                about.push_back(line);
        return about;
    }

    DeviceManager::ListenerId id_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Searches a fresh snapshot from Bridges(); an id not found yields a default-constructed
// BridgeInfo.
BridgeInfo InfoOf(DeviceId id) {
    for (const auto& bridge : DeviceManager::Instance().Bridges())
        if (bridge.id == id) return bridge;
    return {};
}

bool Listed(DeviceId id) {
    return InfoOf(id).id == id;
}

// Reads the bridge's 8-byte status block: one bulk transfer that any
// started bridge answers.
NtStatus ReadStatusBlock(FileHandle file) {
    // The byte count moved is not checked, because only the status matters to the callers.
    std::vector<std::uint8_t> block(8);
    std::uint32_t moved = 0;
    return DeviceManager::Instance().Read(file, block, moved);
}

class DeviceManagerTest : public ::testing::TestWithParam<std::string> {
protected:
    // Each rig plugs one emulated bridge on the fixture's card image under the driver named by the
    // test parameter; destroying the rig pulls it, which the first test hears as a surprise
    // removal.
    std::unique_ptr<test::BridgeRig> Plug(const std::string& options = "") {
        return std::make_unique<test::BridgeRig>(image_.Path(), options, GetParam());
    }

    // 16u << 20 is 16,777,216 bytes, or 16 MiB, shared by every rig in one test.
    test::TempCardImage image_{16u << 20};
};

TEST_P(DeviceManagerTest, ABridgeIsListedStartedWithItsIdsAndItsDriversInterface) {
    Heard heard;
    auto rig = Plug();
    const BridgeInfo info = InfoOf(rig->Id());
    EXPECT_EQ(info.state, BridgeInfo::State::Started);
    EXPECT_EQ(StateName(info.state), "started");
    EXPECT_EQ(info.driver, GetParam());
    EXPECT_EQ(info.backend, "emulator");
    EXPECT_EQ(Hex4(info.vendor) + ":" + Hex4(info.product), "1209:0001");
    EXPECT_FALSE(info.deviceName.empty());
    EXPECT_NE(info.interfacePath.find(info.deviceName), std::string::npos);
    EXPECT_NE(info.interfacePath.find(kTavrinInterfaceClass.text), std::string::npos);

    const auto described = DeviceManager::Instance().Describe(info.location);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->id, info.id);
    EXPECT_GE(described->deviceDescriptor.size(), 18u);
    EXPECT_GE(described->configurationDescriptor.size(), 9u);
    EXPECT_EQ(described->capabilities.For(SystemPower::Working), DevicePower::D0);
    // Describe accepts the numeric id in text as well as a location, and gives an empty result for
    // a name that is neither.
    EXPECT_EQ(DeviceManager::Instance().Describe(std::to_string(info.id))->location, info.location);
    EXPECT_FALSE(DeviceManager::Instance().Describe("no-such-bridge"));

    const std::string location = info.location;
    // Pulling the rig with no eject first ends the bridge's lines with a surprise removal, while
    // its first line is still its arrival.
    rig.reset();
    EXPECT_TRUE(heard.EndsWith(location, {"removed " + location + " surprise"}));
    const auto lines = heard.About(location);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "arrived " + location + " 1209:0001 " + GetParam());
}

TEST_P(DeviceManagerTest, EjectRemovesTheBridgeInOrderAndItsHandlesFail) {
    Heard heard;
    auto rig = Plug();
    const std::string location = InfoOf(rig->Id()).location;
    const std::string path = InfoOf(rig->Id()).interfacePath;
    const FileHandle file = DeviceManager::Instance().Open(path);
    ASSERT_NE(file, kInvalidFile);
    EXPECT_EQ(InfoOf(rig->Id()).handles, 1u);

    // Eject runs an orderly removal: the bridge leaves the list, its path no longer opens, and a
    // handle opened before it fails reads with DeviceNotConnected but must still be closed.
    EXPECT_TRUE(DeviceManager::Instance().Eject(rig->Id()));
    EXPECT_FALSE(Listed(rig->Id()));
    EXPECT_EQ(DeviceManager::Instance().Open(path), kInvalidFile);
    EXPECT_EQ(ReadStatusBlock(file), kStatusDeviceNotConnected);
    DeviceManager::Instance().Close(file);
    // A second Eject finds no bridge with that id and returns false.
    EXPECT_FALSE(DeviceManager::Instance().Eject(rig->Id()));  // gone already

    EXPECT_TRUE(heard.EndsWith(location, {"removed " + location + " orderly"}));
}

TEST_P(DeviceManagerTest, ARestartedBridgeKeepsItsPathAndWorks) {
    auto rig = Plug();
    const std::string path = InfoOf(rig->Id()).interfacePath;
    const FileHandle file = DeviceManager::Instance().Open(path);
    // The handle opened before the restart stays usable: the path is unchanged and a read on it
    // succeeds afterwards.
    ASSERT_TRUE(DeviceManager::Instance().Restart(rig->Id()));
    EXPECT_EQ(InfoOf(rig->Id()).state, BridgeInfo::State::Started);
    EXPECT_EQ(InfoOf(rig->Id()).interfacePath, path);
    EXPECT_EQ(ReadStatusBlock(file), kStatusSuccess);
    DeviceManager::Instance().Close(file);
    // Restart refuses id 0.
    EXPECT_FALSE(DeviceManager::Instance().Restart(0));
}

TEST_P(DeviceManagerTest, SystemSleepPutsTheBridgeInItsSleepStateAndWakingBringsItBack) {
    Heard heard;
    // sleep=D2 sets the device state the bridge takes in S3; waking returns it to D0, and
    // listeners hear both changes in that order.
    auto rig = Plug("sleep=D2");
    const std::string location = InfoOf(rig->Id()).location;
    const FileHandle file = DeviceManager::Instance().Open(InfoOf(rig->Id()).interfacePath);
    ASSERT_NE(file, kInvalidFile);  // an open handle keeps the bridge at D0 under either driver

    DeviceManager::Instance().SystemPowerChange(SystemPower::S3);
    EXPECT_EQ(InfoOf(rig->Id()).power, DevicePower::D2);
    DeviceManager::Instance().SystemPowerChange(SystemPower::Working);
    EXPECT_EQ(InfoOf(rig->Id()).power, DevicePower::D0);
    EXPECT_EQ(ReadStatusBlock(file), kStatusSuccess);
    EXPECT_TRUE(heard.EndsWith(location, {"power " + location + " D2", "power " + location + " D0"}));
    DeviceManager::Instance().Close(file);
}

TEST_P(DeviceManagerTest, ABridgeThatLeavesByItselfIsSeenAtOnceByAListener) {
    Heard heard;
    // After the bridge departs, reads on the still-open handle fail with DeviceNotConnected.
    auto rig = Plug("leave=50");
    const std::string location = InfoOf(rig->Id()).location;
    const FileHandle file = DeviceManager::Instance().Open(InfoOf(rig->Id()).interfacePath);
    ReadStatusBlock(file);  // the first use starts its clock
    // Nobody looks at the bus: the departure alone must bring the event.
    EXPECT_TRUE(heard.EndsWith(location, {"removed " + location + " surprise"}));
    EXPECT_EQ(ReadStatusBlock(file), kStatusDeviceNotConnected);
    DeviceManager::Instance().Close(file);
}

TEST_P(DeviceManagerTest, AsynchronousCompletionsServeTheSameRequests) {
    // With async completions a read must still end in success through the same handle path.
    auto rig = Plug("async");
    const FileHandle file = DeviceManager::Instance().Open(InfoOf(rig->Id()).interfacePath);
    ASSERT_NE(file, kInvalidFile);
    EXPECT_EQ(ReadStatusBlock(file), kStatusSuccess);
    DeviceManager::Instance().Close(file);
}

// Every TEST_P above runs once with the tavrin driver and once with tavrin2.
INSTANTIATE_TEST_SUITE_P(BothDrivers, DeviceManagerTest, ::testing::Values("tavrin", "tavrin2"));

TEST(DeviceManagerDriverChoice, AnUnknownDriverIsNamedOnceAndBindsNothing) {
    test::TempCardImage image(16u << 20);
    ::setenv("MURMEX_BRIDGE_DRIVER", "nosuch", 1);
    // Stderr is captured around both plugs so the count below covers every message the unknown
    // driver caused.
    testing::internal::CaptureStderr();
    std::vector<std::unique_ptr<test::BridgeRig>> rigs;
    rigs.push_back(std::make_unique<test::BridgeRig>(image.Path()));
    rigs.push_back(std::make_unique<test::BridgeRig>(image.Path()));
    // The variable is cleared right after this, so later tests in this process bind their drivers
    // normally.
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("MURMEX_BRIDGE_DRIVER");

    // Once, though two bridges were plugged.
    EXPECT_EQ(said.rfind("MURMEX_BRIDGE_DRIVER: no driver 'nosuch' (installed: tavrin, tavrin2", 0), 0u) << said;
    // A single newline in all: the unknown name is reported once, not once per bridge.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // Both bridges are listed but left in the NoDriver state, with no driver name and no interface
    // path to open.
    for (const auto& rig : rigs) {
        const BridgeInfo info = InfoOf(rig->Id());
        EXPECT_EQ(info.state, BridgeInfo::State::NoDriver);
        EXPECT_EQ(StateName(info.state), "no-driver");
        EXPECT_TRUE(info.driver.empty());
        EXPECT_TRUE(info.interfacePath.empty());
    }
}

// A raw driver of the test's own: it logs every plug-and-play and power
// request, refuses the queries it is told to, and holds reads until the
// device goes (or until it is told to let them go).
class ScriptedDriver : public Driver {
public:
    // Shared by the test and every device object the driver adds; mutex guards log and heldReads,
    // and changed is notified when a line is logged or a read is parked.
    struct Script {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> log;
        bool vetoRemove = false;
        bool vetoStop = false;
        bool holdReads = false;        // until surprise removal
        bool ignoreSurprise = false;   // held reads wait for Release() alone
        std::vector<std::shared_ptr<IoRequest>> heldReads;

        void Note(std::string line) {
            std::lock_guard lock(mutex);
            log.push_back(std::move(line));
            changed.notify_all();
        }
        // Swaps the held reads out under the lock and completes them after it is dropped, so
        // completion never runs with mutex held; each read ends with the given status and 0 bytes.
        void Release(NtStatus status) {
            std::vector<std::shared_ptr<IoRequest>> held;
            {
                std::lock_guard lock(mutex);
                held.swap(heldReads);
            }
            for (auto& request : held) request->Complete(status, 0);
        }
        // True as soon as a read is parked, and false if none arrives within 2 s.
        bool WaitForHeldRead() {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, 2s, [this] { return !heldReads.empty(); });
        }
        std::vector<std::string> Log() {
            std::lock_guard lock(mutex);
            return log;
        }
    };

    explicit ScriptedDriver(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    std::string Name() const override { return "scripted"; }
    // Each physical device gets its own Object, and all of them share this driver's Script.
    std::unique_ptr<DeviceObject> AddDevice(std::shared_ptr<PhysicalDevice> physical) override {
        return std::make_unique<Object>(script_, std::move(physical));
    }

    // The interface class each Object turns on when it is built; the fixture finds the device's
    // path by it.
    static inline const Guid kClass{"{0B5E1A1C-8F31-4C8E-9D55-5A1F2F7C3E01}"};

private:
    class Object : public DeviceObject {
    public:
        Object(std::shared_ptr<Script> script, std::shared_ptr<PhysicalDevice> physical)
            : script_(std::move(script)), physical_(std::move(physical)) {
            physical_->SetInterfaceState(kClass, true);
        }
        // Leaves the device unnamed, so the manager supplies the name checked by the first
        // scripted test.
        std::optional<std::string> Name() const override { return std::nullopt; }

        void Dispatch(const std::shared_ptr<IoRequest>& request) override {
            switch (request->GetKind()) {
            case IoRequest::Kind::Pnp: Pnp(*request); return;
            case IoRequest::Kind::Power:
                // System requests log the system state and device requests the device state, as in
                // "power S3"; both are passed down and completed with the lower device's status.
                script_->Note(request->powerType == PowerType::System ? "power " + PowerName(request->systemState)
                                                                      : "power " + PowerName(request->deviceState));
                request->Complete(physical_->PassDown(*request), 0);
                return;
            case IoRequest::Kind::Read:
                // A held read is parked without completion, and notifying changed lets
                // WaitForHeldRead return.
                if (script_->holdReads) {
                    std::lock_guard lock(script_->mutex);
                    script_->heldReads.push_back(request);
                    script_->changed.notify_all();
                    return;
                }
                // Otherwise every read succeeds and reports its whole buffer as moved.
                request->Complete(kStatusSuccess, static_cast<std::uint32_t>(request->buffer.size()));
                return;
            default: request->Complete(kStatusSuccess, 0); return;
            }
        }

    private:
        void Pnp(IoRequest& request) {
            static const char* names[] = {"start",  "query-remove", "remove",   "cancel-remove", "stop",
                                          "query-stop", "cancel-stop", "capabilities", "surprise", "relations"};
            // The array is indexed by PnpMinor's numeric value, so its order must follow that
            // enum's.
            std::string name = names[static_cast<int>(request.pnpMinor)];
            // On surprise removal, held reads end with DeviceNotConnected before the line is
            // logged, unless ignoreSurprise keeps them for Release().
            if (request.pnpMinor == PnpMinor::SurpriseRemoval && !script_->ignoreSurprise)
                script_->Release(kStatusDeviceNotConnected);
            if (request.pnpMinor == PnpMinor::RemoveDevice) {
                std::lock_guard lock(script_->mutex);
                // Marks a remove that arrives while a read is still parked; the pulled-device test
                // expects a plain "remove", showing that reads end first.
                if (!script_->heldReads.empty()) name += " while a read is held";
            }
            script_->Note(name);
            // A vetoed query is failed here and not passed down; the manager then sends the
            // matching cancel, as the veto test's log shows.
            if ((request.pnpMinor == PnpMinor::QueryRemoveDevice && script_->vetoRemove) ||
                (request.pnpMinor == PnpMinor::QueryStopDevice && script_->vetoStop)) {
                request.Complete(kStatusUnsuccessful, 0);
                return;
            }
            // Every other minor code goes down the stack and completes with the lower device's
            // status.
            request.Complete(physical_->PassDown(request), 0);
        }

        std::shared_ptr<Script> script_;
        std::shared_ptr<PhysicalDevice> physical_;
    };

    std::shared_ptr<Script> script_;
};

class ScriptedStackTest : public ::testing::Test {
protected:
    // Installs the scripted driver, plugs a PlainDevice under it by name and opens its single
    // interface path, so each test starts with "start" already logged.
    void SetUp() override {
        script_ = std::make_shared<ScriptedDriver::Script>();
        DeviceManager::Instance().InstallDriver(std::make_unique<ScriptedDriver>(script_));
        id_ = DeviceManager::Instance().PlugEmulated(std::make_shared<test::PlainDevice>(), "scripted");
        const auto paths = DeviceManager::Instance().InterfacePaths(ScriptedDriver::kClass);
        ASSERT_EQ(paths.size(), 1u);
        file_ = DeviceManager::Instance().Open(paths.front());
        ASSERT_NE(file_, kInvalidFile);
    }
    void TearDown() override {
        // ignoreSurprise is cleared and held reads are cancelled first, so a read parked by a test
        // ends before the handle is closed and the device unplugged.
        script_->ignoreSurprise = false;
        script_->Release(kStatusCancelled);
        DeviceManager::Instance().Close(file_);
        DeviceManager::Instance().Unplug(id_);
    }

    std::shared_ptr<ScriptedDriver::Script> script_;
    DeviceId id_ = 0;
    FileHandle file_ = kInvalidFile;
};

TEST_F(ScriptedStackTest, TheManagerNamesADeviceItsDriverLeftUnnamed) {
    // rfind from position 0 is a prefix test: the name begins with MurmexUsb.
    EXPECT_EQ(InfoOf(id_).deviceName.rfind("MurmexUsb", 0), 0u);
    EXPECT_EQ(script_->Log(), (std::vector<std::string>{"start"}));
}

TEST_F(ScriptedStackTest, AVetoedEjectOrStopLeavesTheDeviceWorking) {
    script_->vetoRemove = true;
    script_->vetoStop = true;
    // Traced: the vetoed Eject logs query-remove and cancel-remove, and the vetoed Restart logs
    // query-stop and cancel-stop; the allowed Restart adds query-stop, stop and start, and the
    // allowed Eject adds query-remove and remove.
    EXPECT_FALSE(DeviceManager::Instance().Eject(id_));
    EXPECT_FALSE(DeviceManager::Instance().Restart(id_));
    EXPECT_TRUE(Listed(id_));
    EXPECT_EQ(InfoOf(id_).state, BridgeInfo::State::Started);
    EXPECT_EQ(ReadStatusBlock(file_), kStatusSuccess);

    script_->vetoStop = false;
    EXPECT_TRUE(DeviceManager::Instance().Restart(id_));
    script_->vetoRemove = false;
    EXPECT_TRUE(DeviceManager::Instance().Eject(id_));
    EXPECT_EQ(script_->Log(),
              (std::vector<std::string>{"start", "query-remove", "cancel-remove", "query-stop", "cancel-stop",
                                        "query-stop", "stop", "start", "query-remove", "remove"}));
}

TEST_F(ScriptedStackTest, SystemPowerReachesTheDriver) {
    DeviceManager::Instance().SystemPowerChange(SystemPower::S3);
    DeviceManager::Instance().SystemPowerChange(SystemPower::Working);
    // Working reaches the driver as S0, the name PowerName gives it.
    EXPECT_EQ(script_->Log(), (std::vector<std::string>{"start", "power S3", "power S0"}));
}

// A pulled device's driver hears of it while a request is still in flight
// (so that it can end it), and is told to remove only after that request.
TEST_F(ScriptedStackTest, APulledDeviceIsToldAtOnceAndRemovedAfterItsRequests) {
    script_->holdReads = true;
    // The read runs on its own thread because the driver parks it, and the test waits until it is
    // parked before pulling.
    auto read = std::async(std::launch::async, [this] { return ReadStatusBlock(file_); });
    ASSERT_TRUE(script_->WaitForHeldRead());
    const auto pulled = std::chrono::steady_clock::now();
    DeviceManager::Instance().Unplug(id_);
    EXPECT_LT(std::chrono::steady_clock::now() - pulled, 2s);  // not held up by the read
    // The surprise removal released the parked read with DeviceNotConnected, and the remove came
    // only afterwards, without the held-read suffix.
    EXPECT_EQ(read.get(), kStatusDeviceNotConnected);
    EXPECT_EQ(script_->Log(), (std::vector<std::string>{"start", "surprise", "remove"}));
}

// A request that never ends holds an eject off only so long: it is refused
// and the device stays.
TEST_F(ScriptedStackTest, AnEjectDoesNotWaitForeverForARequestInFlight) {
    script_->holdReads = true;
    // With surprise ignored, only Release can end the read, so the eject's wait for it must give
    // up.
    script_->ignoreSurprise = true;
    auto read = std::async(std::launch::async, [this] { return ReadStatusBlock(file_); });
    ASSERT_TRUE(script_->WaitForHeldRead());
    EXPECT_FALSE(DeviceManager::Instance().Eject(id_));
    EXPECT_TRUE(Listed(id_));
    script_->Release(kStatusSuccess);
    EXPECT_EQ(read.get(), kStatusSuccess);
    // The eject got as far as query-remove and was then cancelled, and the read, released with
    // success, returns normally.
    EXPECT_EQ(script_->Log(), (std::vector<std::string>{"start", "query-remove", "cancel-remove"}));
}

}  // namespace
}  // namespace murmex::usb
