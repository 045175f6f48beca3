// tavrin2 through the whole stack: the device manager sends it raw requests,
// it moves them over the emulated host device to the bridge emulator, and the
// emulator's journal shows what reached the wire. Every test runs with the
// host completing transfers inside their submit and on a thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <string>
#include <vector>

#include "BridgeEmulator.h"
#include "CardImages.h"
#include "DeviceManager.h"
#include "MisbehavingWire.h"
#include "Tavrin2Device.h"
#include "VendorRequest.h"

namespace murmex::tavrin2 {
namespace {

using bridge::TransferRecord;
using Kind = TransferRecord::Kind;
using usb::DeviceManager;
using usb::DevicePower;
using usb::FileHandle;
using usb::NtStatus;

// Bulk records carry 0 in the third field. Writes are expected on endpoint 0x01, reads on the
// endpoint given (0x82 for data, 0x83 for the write status in the cases below).
TransferRecord BulkIn(std::uint8_t endpoint, std::uint32_t length) { return {Kind::BulkIn, endpoint, 0, length}; }
TransferRecord BulkOut(std::uint32_t length) { return {Kind::BulkOut, 0x01, 0, length}; }

// Keeps only one kind of journal record, so pipe resets or control transfers logged alongside do
// not disturb a comparison of bulk traffic.
std::vector<TransferRecord> Only(const std::vector<TransferRecord>& log, Kind kind) {
    std::vector<TransferRecord> out;
    for (const auto& r : log)
        if (r.kind == kind) out.push_back(r);
    return out;
}

// The parameter is appended to the emulator's options: empty for completion inside submit, "async"
// for completion on the host's own thread.
class Tavrin2Test : public ::testing::TestWithParam<std::string> {
protected:
    // Handles are closed before the unplug. An id_ of 0 means nothing is plugged, which is why
    // tests that unplug themselves reset it.
    void TearDown() override {
        for (FileHandle file : files_) DeviceManager::Instance().Close(file);
        if (id_) DeviceManager::Instance().Unplug(id_);
    }

    // With Straight the driver sees the emulator directly. With Misbehaving the wire sits between
    // them, so a test can stall or hold bulk transfers. EndpointsSwapped also trades the first two
    // endpoint descriptors.
    enum class Wire { Straight, Misbehaving, EndpointsSwapped };

    // A bridge emulator over the test's card image, with `options` and the
    // run's own, bound to tavrin2; behind a misbehaving wire when asked.
    void Plug(const std::string& options = "", Wire wire = Wire::Straight) {
        // The options are comma-joined after the image path, e.g. "path,port-off,async". Empty
        // pieces are skipped, so no empty option appears.
        std::string text = image_.Path();
        for (const std::string& more : {options, GetParam()})
            if (!more.empty()) text += "," + more;
        bridge_ = std::make_shared<bridge::BridgeEmulator>(bridge::ParseBridgeOptions(text));
        // The journal is switched on here; every later Log() and ClearLog() depends on it.
        bridge_->EnableLog(true);
        std::shared_ptr<usb::UsbFunction> function = bridge_;
        // wire_ stays null for a straight wire, so only tests plugged through the wire may call
        // it.
        if (wire != Wire::Straight) function = wire_ = std::make_shared<test::MisbehavingWire>(bridge_);
        if (wire == Wire::EndpointsSwapped) wire_->SwapFirstEndpoints();
        id_ = DeviceManager::Instance().PlugEmulated(function, "tavrin2");
    }

    usb::BridgeInfo Info() {
        // An unknown device yields a default BridgeInfo. A bridge that failed to start therefore
        // shows an empty interfacePath.
        const auto info = DeviceManager::Instance().Describe(std::to_string(id_));
        return info ? *info : usb::BridgeInfo{};
    }

    FileHandle Open() {
        const FileHandle file = DeviceManager::Instance().Open(Info().interfacePath);
        // Only valid handles are tracked, so TearDown never closes kInvalidFile.
        if (file != usb::kInvalidFile) files_.push_back(file);
        return file;
    }
    // The handle leaves files_ first, so TearDown does not close it a second time.
    void Close(FileHandle file) {
        std::erase(files_, file);
        DeviceManager::Instance().Close(file);
    }

    // The buffer's contents are discarded. Only the status and, if asked, the moved count reach
    // the caller.
    NtStatus Read(FileHandle file, std::size_t length, std::uint32_t* moved = nullptr) {
        std::vector<std::uint8_t> buffer(length);
        std::uint32_t n = 0;
        const NtStatus status = DeviceManager::Instance().Read(file, buffer, n);
        if (moved) *moved = n;
        return status;
    }
    NtStatus Write(FileHandle file, std::size_t length, std::uint32_t* moved = nullptr) {
        // Every byte written is 0xFF. The tests judge writes only by the lengths in the journal.
        const std::vector<std::uint8_t> data(length, 0xFF);
        std::uint32_t n = 0;
        const NtStatus status = DeviceManager::Instance().Write(file, data, n);
        if (moved) *moved = n;
        return status;
    }
    // The helper never touches returned itself. The copied output always has outputBytes bytes,
    // whatever count the driver reports.
    NtStatus Control(FileHandle file, std::uint32_t code, std::span<const std::uint8_t> input, std::size_t outputBytes,
                     std::uint32_t& returned, std::vector<std::uint8_t>* output = nullptr) {
        std::vector<std::uint8_t> buffer(outputBytes);
        const NtStatus status = DeviceManager::Instance().DeviceIoControl(file, code, input, buffer, returned);
        if (output) *output = buffer;
        return status;
    }
    NtStatus Vendor(FileHandle file, const usb::VendorRequestIn& record, std::uint32_t& returned) {
        const auto input = record.Encode();
        return Control(file, usb::kIoctlVendorCommand, input, usb::kVendorOutputBytes, returned);
    }

    // 16u << 20 is 16777216 bytes of card image.
    test::TempCardImage image_{16u << 20};
    std::shared_ptr<bridge::BridgeEmulator> bridge_;
    std::shared_ptr<test::MisbehavingWire> wire_;
    usb::DeviceId id_ = 0;
    std::vector<FileHandle> files_;
};

// Transfers go in stages of at most 16384 bytes. 8704 fits in one. 17408 is 16384 + 1024. 40000 is
// 16384 + 16384 + 7232. 65536 is four full stages and the largest length taken. 65537 is refused
// before anything reaches the wire. A length of 0 sends nothing.
TEST_P(Tavrin2Test, ReadsAndWritesGoInStagesOf16384) {
    struct Case {
        const char* what;
        bool read;
        std::size_t length;
        NtStatus status;
        std::vector<TransferRecord> wire;
    };
    const Case cases[] = {
        {"16 read slots are one transfer", true, 8704, usb::kStatusSuccess, {BulkIn(0x82, 8704)}},
        {"one slot more than a stage", true, 17408, usb::kStatusSuccess, {BulkIn(0x82, 16384), BulkIn(0x82, 1024)}},
        {"the write status block", true, 8, usb::kStatusSuccess, {BulkIn(0x83, 8)}},
        {"a long write", false, 40000, usb::kStatusSuccess, {BulkOut(16384), BulkOut(16384), BulkOut(7232)}},
        {"the longest", false, 65536, usb::kStatusSuccess,
         {BulkOut(16384), BulkOut(16384), BulkOut(16384), BulkOut(16384)}},
        {"a byte too long", false, 65537, usb::kStatusInvalidParameter, {}},
        {"nothing", true, 0, usb::kStatusSuccess, {}},
    };
    Plug();
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    for (const Case& c : cases) {
        // Clearing the journal before each case confines the comparison to that case's transfers.
        bridge_->ClearLog();
        std::uint32_t moved = 0;
        const NtStatus status = c.read ? Read(file, c.length, &moved) : Write(file, c.length, &moved);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(Only(bridge_->Log(), c.read ? Kind::BulkIn : Kind::BulkOut), c.wire) << c.what;
        // The 8-byte status read is left out of the count check, so this test does not pin what
        // count it reports.
        if (c.status == usb::kStatusSuccess && c.length != 8) {
            EXPECT_EQ(moved, c.length) << c.what;
        }
    }
}

TEST_P(Tavrin2Test, IoControls) {
    Plug();
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    // The descriptor read from the emulator directly is the reference for what the
    // get-configuration control must return.
    const auto configuration = bridge_->ConfigurationDescriptor(0);

    // These cases cover an 8-byte device-to-host read, a write with no data stage, and a write of
    // 4 bytes. The last asks for 18 bytes, one more than the record's 17 bytes of data.
    usb::VendorRequestIn gpio;  // device to host
    gpio.request = 3;
    gpio.length = 8;
    gpio.deviceToHost = true;
    usb::VendorRequestIn mode;  // host to device, no data stage
    mode.request = 10;
    mode.value = 3;
    usb::VendorRequestIn modeWithData = mode;  // host to device, four bytes from the record
    modeWithData.length = 4;
    usb::VendorRequestIn pastTheRecord = mode;  // more data than the record's 17 bytes
    pastTheRecord.length = 18;

    struct Case {
        const char* what;
        std::uint32_t code;
        std::vector<std::uint8_t> input;
        std::size_t outputBytes;
        NtStatus status;
        std::uint32_t returned;
        std::vector<TransferRecord> wire;
    };
    auto encoded = [](const usb::VendorRequestIn& r) {
        const auto bytes = r.Encode();
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    // The exact descriptor size succeeds. One byte less is refused, with 0 returned.
    const auto whole = static_cast<std::uint32_t>(configuration.size());
    // 0xC2 and 0x42 are the standard USB request-type bytes for a vendor request to an endpoint,
    // IN and OUT. When the output buffer is 2 bytes, the count returned is cut to 2 while the wire
    // still carries 4. The reset and 0x800 cases log nothing.
    const Case cases[] = {
        {"the configuration", kIoctlGetConfiguration, {}, whole, usb::kStatusSuccess, whole, {}},
        {"the configuration, no room", kIoctlGetConfiguration, {}, whole - 1, usb::kStatusInvalidParameter, 0, {}},
        {"reset of an enabled port", kIoctlResetDevice, {}, 0, usb::kStatusSuccess, 0, {}},
        {"reset of the handle's pipe", kIoctlResetPipe, {}, 0, usb::kStatusInvalidParameter, 0, {}},
        {"tavrin's 0x800", usb::kIoctl800, {}, 0, usb::kStatusInvalidParameter, 0, {}},
        {"vendor read, to the endpoint", usb::kIoctlVendorCommand, encoded(gpio), usb::kVendorOutputBytes,
         usb::kStatusSuccess, 8, {{Kind::ControlIn, 3, 0, 8, 0xC2}}},
        {"vendor write, to the endpoint", usb::kIoctlVendorCommand, encoded(mode), usb::kVendorOutputBytes,
         usb::kStatusSuccess, 0, {{Kind::ControlOut, 10, 3, 0, 0x42}}},
        {"vendor write with data", usb::kIoctlVendorCommand, encoded(modeWithData), usb::kVendorOutputBytes,
         usb::kStatusSuccess, 4, {{Kind::ControlOut, 10, 3, 4, 0x42}}},
        {"vendor write, count beyond the output buffer", usb::kIoctlVendorCommand, encoded(modeWithData), 2,
         usb::kStatusSuccess, 2, {{Kind::ControlOut, 10, 3, 4, 0x42}}},
        {"vendor write past the record", usb::kIoctlVendorCommand, encoded(pastTheRecord), usb::kVendorOutputBytes,
         usb::kStatusInvalidParameter, 0, {}},
    };
    for (const Case& c : cases) {
        bridge_->ClearLog();
        // Starting at 99 shows that a case expecting 0 had the count actually written.
        std::uint32_t returned = 99;
        std::vector<std::uint8_t> output;
        EXPECT_EQ(Control(file, c.code, c.input, c.outputBytes, returned, &output), c.status) << c.what;
        EXPECT_EQ(returned, c.returned) << c.what;
        EXPECT_EQ(bridge_->Log(), c.wire) << c.what;
        if (c.code == kIoctlGetConfiguration && c.status == usb::kStatusSuccess) {
            EXPECT_EQ(output, configuration) << c.what;
        }
    }
}

// The emulator starts with its port off. The first reset-device resets the port, and the second
// finds it enabled and resets nothing, so the two rounds log exactly one PortReset.
TEST_P(Tavrin2Test, ADisabledPortIsResetOnceAsked) {
    Plug("port-off");
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    std::uint32_t returned = 0;
    bridge_->ClearLog();
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(Control(file, kIoctlResetDevice, {}, 0, returned), usb::kStatusSuccess);
    EXPECT_EQ(Only(bridge_->Log(), Kind::PortReset).size(), 1u);
}

// The second generation's pipes sit at other addresses and its configuration
// descriptor is longer than the first read takes: it is read again whole.
TEST_P(Tavrin2Test, TheSecondGenerationWorksByPosition) {
    Plug("gen2");
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    const auto configuration = bridge_->ConfigurationDescriptor(0);
    ASSERT_GT(configuration.size(), 521u);
    std::uint32_t returned = 0;
    std::vector<std::uint8_t> output;
    // The 1024 bytes offered are enough for the longer gen2 descriptor, and the whole of it must
    // come back.
    EXPECT_EQ(Control(file, kIoctlGetConfiguration, {}, 1024, returned, &output), usb::kStatusSuccess);
    EXPECT_EQ(returned, configuration.size());
    output.resize(returned);
    EXPECT_EQ(output, configuration);

    // The first three details entries are matched in order to the write, the read and the status
    // read that follow. Each must contain its pipe's address as "0x%02X", e.g. 0x82 as "0x82".
    const auto details = Info().driverDetails;
    ASSERT_GE(details.size(), 3u);
    bridge_->ClearLog();
    EXPECT_EQ(Write(file, 100), usb::kStatusSuccess);
    EXPECT_EQ(Read(file, 100), usb::kStatusSuccess);
    EXPECT_EQ(Read(file, 8), usb::kStatusSuccess);
    const auto wire = bridge_->Log();
    ASSERT_EQ(wire.size(), 3u);
    for (std::size_t pipe = 0; pipe < 3; ++pipe) {
        char address[8];
        std::snprintf(address, sizeof address, "0x%02X", unsigned{wire[pipe].requestOrEndpoint});
        EXPECT_NE(details[pipe].find(address), std::string::npos) << details[pipe];
    }
    // A write pipe other than 0x01 shows that the addresses come from the gen2 descriptor.
    EXPECT_NE(wire[0].requestOrEndpoint, 0x01);
}

// Opening powers the bridge up; it goes to its idle state only when the last
// handle closes, and stays powered when the bus can only offer D3.
TEST_P(Tavrin2Test, PowerFollowsTheOpenHandles) {
    struct Case {
        const char* options;
        DevicePower idle;
    };
    // The default emulator idles in D2 and sleep=D1 idles in D1. With sleep=D3 the bridge stays in
    // D0, because no sleeping state below D3 is offered.
    const Case cases[] = {{"", DevicePower::D2}, {"sleep=D1", DevicePower::D1}, {"sleep=D3", DevicePower::D0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Plug(c.options);
        EXPECT_EQ(Info().power, c.idle);
        const FileHandle first = Open();
        const FileHandle second = Open();
        ASSERT_NE(second, usb::kInvalidFile);
        EXPECT_EQ(Info().power, DevicePower::D0);
        Close(second);
        EXPECT_EQ(Info().power, DevicePower::D0);
        // A read after the second close shows the bridge is still powered. AsleepRefusals of 0
        // means no transfer reached a sleeping bridge.
        EXPECT_EQ(Read(first, 64), usb::kStatusSuccess);
        EXPECT_EQ(bridge_->AsleepRefusals(), 0u);
        Close(first);
        EXPECT_EQ(Info().power, c.idle);
        // Each case plugs a new bridge, so it unplugs and clears id_ itself to keep TearDown from
        // unplugging again.
        DeviceManager::Instance().Unplug(id_);
        id_ = 0;
    }
}

TEST_P(Tavrin2Test, TheBridgeFollowsTheSystemToSleepAndBack) {
    Plug();
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    // With a handle open, S3 takes the bridge to D2 and Working brings it back to D0.
    DeviceManager::Instance().SystemPowerChange(usb::SystemPower::S3);
    EXPECT_EQ(Info().power, DevicePower::D2);
    DeviceManager::Instance().SystemPowerChange(usb::SystemPower::Working);
    EXPECT_EQ(Info().power, DevicePower::D0);
    EXPECT_EQ(Read(file, 64), usb::kStatusSuccess);

    // Nobody has it open: back from sleep it goes to its idle state again.
    Close(file);
    // With no handle open, sleep and wake leave it in D2 rather than D0.
    DeviceManager::Instance().SystemPowerChange(usb::SystemPower::S3);
    DeviceManager::Instance().SystemPowerChange(usb::SystemPower::Working);
    EXPECT_EQ(Info().power, DevicePower::D2);
    EXPECT_EQ(bridge_->AsleepRefusals(), 0u);
}

// A stage that fails fails the whole request, with its status, once every
// stage has finished; the pipe is cleared before its next transfer.
TEST_P(Tavrin2Test, AFailedStageFailsTheRequestAndItsPipeIsCleared) {
    struct Case {
        const char* what;
        bool read;
        std::size_t length;
        int failingStage;
        std::uint8_t endpoint;
    };
    // failingStage counts bulk transfers from StallBulk, with 0 stalling the first. endpoint is
    // the pipe whose reset must precede the next transfer.
    const Case cases[] = {
        {"a single transfer", true, 8704, 0, 0x82},
        {"the second of two stages", true, 17408, 1, 0x82},
        {"the first of three stages", false, 40000, 0, 0x01},
    };
    Plug("", Wire::Misbehaving);
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    for (const Case& c : cases) {
        // StallBulk is armed anew for each case, and the stall is used up by the failing request,
        // so the follow-up goes through.
        wire_->StallBulk(c.failingStage);
        // moved starts at 99. A failed request must report 0 even when an earlier stage has moved
        // data, as in the second-of-two case.
        std::uint32_t moved = 99;
        const NtStatus status = c.read ? Read(file, c.length, &moved) : Write(file, c.length, &moved);
        EXPECT_FALSE(usb::NtSuccess(status)) << c.what;
        EXPECT_EQ(moved, 0u) << c.what;
        bridge_->ClearLog();
        // The follow-up must log exactly two records: the pipe reset, then its single bulk
        // transfer.
        EXPECT_EQ(c.read ? Read(file, 100) : Write(file, 100), usb::kStatusSuccess) << c.what;
        const auto wire = bridge_->Log();
        ASSERT_EQ(wire.size(), 2u) << c.what;
        EXPECT_EQ(wire[0], (TransferRecord{Kind::PipeReset, c.endpoint, 0, 0})) << c.what;
    }
}

// Pipes go by position: a bridge whose first pipe is an IN endpoint would
// have writes sent to it, so it is not started.
TEST_P(Tavrin2Test, PipesOutOfPlaceFailTheStart) {
    // With the first two endpoints swapped, the first pipe is an IN endpoint, so the start fails
    // and no interface is published.
    Plug("", Wire::EndpointsSwapped);
    EXPECT_NE(Info().state, usb::BridgeInfo::State::Started);
    EXPECT_TRUE(Info().interfacePath.empty());
}

// Restart (query-stop, stop, start) and eject run through the driver's own
// plug-and-play handling; a handle open across the restart keeps working.
TEST_P(Tavrin2Test, ARestartedBridgeWorksOnAndAnEjectedOneIsGone) {
    Plug();
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    // After Restart the open handle still reads in two stages, and the bridge is in D0 because the
    // handle keeps it powered.
    ASSERT_TRUE(DeviceManager::Instance().Restart(id_));
    EXPECT_EQ(Info().state, usb::BridgeInfo::State::Started);
    EXPECT_EQ(Read(file, 17408), usb::kStatusSuccess);
    EXPECT_EQ(Info().power, DevicePower::D0);

    ASSERT_TRUE(DeviceManager::Instance().Eject(id_));
    EXPECT_FALSE(usb::NtSuccess(Read(file, 64)));
    EXPECT_NE(Info().state, usb::BridgeInfo::State::Started);
    EXPECT_TRUE(Info().interfacePath.empty());
}

// Pulled while reads in stages run on another thread: they end, failing, and
// nothing hangs or crashes.
TEST_P(Tavrin2Test, APullWhileReadsRunEndsThem) {
    Plug();
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    // reads counts completed reads. The reader stops at the first failure or after 100000.
    std::atomic<int> reads{0};
    auto reading = std::async(std::launch::async, [&] {
        NtStatus status = usb::kStatusSuccess;
        for (int i = 0; i < 100000 && usb::NtSuccess(status); ++i, ++reads) status = Read(file, 17408);
        return status;
    });
    // Waiting for 20 reads makes the unplug land while reads are running. The loop also stops if
    // the reader ends early.
    while (reads < 20 && reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        std::this_thread::yield();
    DeviceManager::Instance().Unplug(id_);
    id_ = 0;
    EXPECT_FALSE(usb::NtSuccess(reading.get()));
    EXPECT_LT(reads.load(), 100000);
}

// While a removal is asked for, new requests are turned away before they
// reach the wire; a request in flight that does not finish makes the driver
// refuse the removal within its bound, and the bridge keeps working.
TEST_P(Tavrin2Test, ARemovalTurnsRequestsAwayAndWaitsBoundedForThoseInFlight) {
    Plug("", Wire::Misbehaving);
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    // Hold parks the read's bulk transfer inside the wire. The spin waits until it is there, so
    // the eject finds a request in flight.
    wire_->Hold();
    auto reading = std::async(std::launch::async, [&] { return Read(file, 8704); });
    while (!wire_->SomethingHeld()) std::this_thread::yield();
    const auto asked = std::chrono::steady_clock::now();
    auto ejecting = std::async(std::launch::async, [&] { return DeviceManager::Instance().Eject(id_); });

    // An I/O control that never reaches the wire tells when the removal is pending.
    std::uint32_t returned = 0;
    NtStatus status = usb::kStatusInvalidParameter;
    // Reset-pipe on this handle is refused with invalid parameter in normal operation and sends
    // nothing. Once the removal is queried it gets delete pending instead. The loop polls at 1 ms
    // intervals for up to 2000 tries.
    for (int tries = 0; tries < 2000 && status != usb::kStatusDeletePending; ++tries) {
        status = Control(file, kIoctlResetPipe, {}, 0, returned);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(status, usb::kStatusDeletePending);
    usb::VendorRequestIn mode;
    mode.request = 10;
    mode.value = 3;
    if (status == usb::kStatusDeletePending) {
        // A vendor command is turned away the same way, without reaching the wire.
        EXPECT_EQ(Vendor(file, mode, returned), usb::kStatusDeletePending);
    }

    // The eject must answer within twice kDrainLimit and return false, which is a refusal. The
    // wire is released only after this check, so the read is still in flight while the driver
    // waits.
    const bool vetoed = ejecting.wait_for(kDrainLimit * 2) == std::future_status::ready && !ejecting.get();
    EXPECT_TRUE(vetoed);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kDrainLimit * 2);
    wire_->Release();
    // Once released, the held read succeeds, and a vendor command works again after the refused
    // removal.
    EXPECT_EQ(reading.get(), usb::kStatusSuccess);
    EXPECT_EQ(Vendor(file, mode, returned), usb::kStatusSuccess);
}

// A stop is refused while a read in stages is out, and the bridge works on.
TEST_P(Tavrin2Test, NoRestartWhileATransferInStagesIsOut) {
    Plug("", Wire::Misbehaving);
    const FileHandle file = Open();
    ASSERT_NE(file, usb::kInvalidFile);
    // Hold parks the first stage of the two-stage read. The restart must answer within two
    // seconds, and with a refusal, while that read is out.
    wire_->Hold();
    auto reading = std::async(std::launch::async, [&] { return Read(file, 17408); });
    while (!wire_->SomethingHeld()) std::this_thread::yield();
    auto restarting = std::async(std::launch::async, [&] { return DeviceManager::Instance().Restart(id_); });
    const bool answered = restarting.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    wire_->Release();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(restarting.get());
    EXPECT_EQ(reading.get(), usb::kStatusSuccess);
    EXPECT_EQ(Read(file, 17408), usb::kStatusSuccess);
}

// The instances are named InSubmit for the empty parameter and OnTheirOwnThread for "async".
INSTANTIATE_TEST_SUITE_P(Completions, Tavrin2Test, ::testing::Values("", "async"),
                         [](const auto& info) { return info.param.empty() ? "InSubmit" : "OnTheirOwnThread"; });

}  // namespace
}  // namespace murmex::tavrin2
