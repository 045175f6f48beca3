// The card device in card mode: kvcard bound at run time from a program
// directory, the USB access library, the device manager, the bridge driver
// and an emulated bridge with a SmartMedia card.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "BridgeRig.h"
#include "CCardDevice.h"
#include "CardModules.h"

namespace murmex {
namespace {

namespace fs = std::filesystem;
using bridge::TransferRecord;
using Kind = TransferRecord::Kind;

// Each message box must carry the "Murmex PLUS" caption; only the texts are kept, in the order
// shown, so tests can compare the whole sequence at once.
struct RecordedMessages : DeviceMessages {
    void ShowDeviceMessage(const std::string& caption, const std::string& text) override {
        EXPECT_EQ(caption, "Murmex PLUS");
        texts.push_back(text);
    }
    std::vector<std::string> texts;
};

// A bulk transfer of `bytes` as it reaches the wire: whole through tavrin,
// in stages of 16384 bytes through tavrin2.
std::vector<TransferRecord> Bulk(Kind kind, std::uint8_t endpoint, std::uint32_t bytes) {
    const char* driver = std::getenv("MURMEX_BRIDGE_DRIVER");
    // Without tavrin2 the stage equals `bytes` and the loop makes one record. With tavrin2, 32 *
    // 544 = 17408 bytes become records of 16384 and 1024. A zero byte count yields no records.
    const std::uint32_t stage = driver && std::string(driver) == "tavrin2" ? 16384 : bytes;
    std::vector<TransferRecord> records;
    for (std::uint32_t done = 0; done < bytes; done += stage)
        records.push_back({kind, endpoint, 0, std::min(stage, bytes - done)});
    return records;
}

// Concatenates the expected records in the order given, so a whole transfer log can be compared in
// one assertion.
std::vector<TransferRecord> Joined(std::initializer_list<std::vector<TransferRecord>> parts) {
    std::vector<TransferRecord> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A program directory of its own, with the card access library and the USB
// access library copied in, so that nothing a connect writes lands in the build.
class CardModeDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at once from sharing a program
        // directory; SetUp runs before every test and TearDown removes it again.
        programDir_ = fs::temp_directory_path() / ("murmex-card-mode-" + std::to_string(::getpid()));
        fs::create_directories(programDir_);
        test::InstallCardModules(programDir_.string() + "/");
    }
    void TearDown() override {
        // Closing first unbinds the device before its program directory, with the modules copied
        // into it, is deleted.
        device_.Close();
        ::unsetenv("MURMEX_PROGRAM_DIR");
        fs::remove_all(programDir_);
    }

    int Connect() { return device_.Connect(programDir_.string() + "/", messages_); }

    // Puts a module in place the way a new copy arrives: written beside and
    // renamed over, so that a copy still mapped is never changed under it.
    void Install(const fs::path& from, const char* module) {
        const fs::path next = programDir_ / (std::string(module) + ".next");
        // A rename over an existing file swaps only the directory entry, so a copy already mapped
        // keeps its old contents until it is unmapped.
        fs::copy_file(from, next, fs::copy_options::overwrite_existing);
        fs::rename(next, programDir_ / module);
    }
    void InstallUsbLibrary(UsbLibraryCopy copy) {
        const auto bytes = EmbeddedUsbLibrary(copy);
        const fs::path next = programDir_ / "hvtavrin.dll.next";
        // The temporary ofstream is flushed and closed at the end of this statement, so the rename
        // below moves a complete file.
        std::ofstream(next, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        fs::rename(next, programDir_ / "hvtavrin.dll");
    }
    std::vector<std::uint8_t> ProgramFile(const char* module) const {
        const fs::path path = programDir_ / module;
        // Reads the file from offset 0 for its full on-disk size.
        return test::ReadFileBytes(path.string(), 0, static_cast<std::size_t>(fs::file_size(path)));
    }

    fs::path programDir_;
    // 16u << 20 is 16777216 bytes, which is 1024 blocks of 16384 bytes. Members are destroyed in
    // reverse order, so device_ goes before the image it was used with.
    test::TempCardImage image_{16u << 20};
    CCardDevice device_;
    RecordedMessages messages_;
};

TEST_F(CardModeDevice, BlocksTravelAsOneCommandAndOneBulkTransferEach) {
    test::BridgeRig rig(image_.Path());
    ASSERT_EQ(Connect(), 1);
    EXPECT_TRUE(messages_.texts.empty());
    ASSERT_EQ(device_.GetBlockBytes(), 16384u);

    std::vector<std::uint8_t> block(16384);
    // Adding i / 512 shifts each 512-byte stretch by one, so a page written at the wrong place
    // shows up. For example, i = 513 gives (3591 + 1) mod 256 = 8.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + i / 512);
    rig.Bridge().ClearLog();
    ASSERT_EQ(device_.WriteBlock(0x8000, block), 1);
    // A write is one 7-byte control command, 32 * 544 = 17408 bulk bytes to endpoint 0x01, then a
    // 3-byte control read. The log must match in exactly this order.
    const auto write = Joined({{{Kind::ControlOut, 8, 0, 7}}, Bulk(Kind::BulkOut, 0x01, 32 * 544),
                               {{Kind::ControlIn, 1, 0, 3}}});
    EXPECT_EQ(rig.Bridge().Log(), write);
    EXPECT_EQ(image_.Bytes(0x8000, 16384), block);

    rig.Bridge().ClearLog();
    std::vector<std::uint8_t> back(16384);
    ASSERT_EQ(device_.ReadBlock(0x8000, back), 1);
    // A read has no trailing 3-byte control read, unlike a write.
    const auto read = Joined({{{Kind::ControlOut, 7, 0, 7}}, Bulk(Kind::BulkIn, 0x82, 32 * 544)});
    EXPECT_EQ(rig.Bridge().Log(), read);
    EXPECT_EQ(back, block);
}

TEST_F(CardModeDevice, ProgrammingOnlyClearsBitsUntilTheBlockIsErased) {
    test::BridgeRig rig(image_.Path());
    ASSERT_EQ(Connect(), 1);
    std::vector<std::uint8_t> block(16384, 0xF0);
    ASSERT_EQ(device_.WriteBlock(0x4000, block), 1);
    std::fill(block.begin(), block.end(), 0x0F);
    ASSERT_EQ(device_.WriteBlock(0x4000, block), 1);
    // Programming only clears bits: 0xF0 written over by 0x0F leaves 0xF0 & 0x0F = 0x00 until the
    // erase sets every byte back to 0xFF.
    EXPECT_EQ(image_.Bytes(0x4000, 16384), std::vector<std::uint8_t>(16384, 0x00));
    ASSERT_EQ(device_.EraseBlock(0x4000), 1);
    EXPECT_EQ(image_.Bytes(0x4000, 16384), std::vector<std::uint8_t>(16384, 0xFF));
}

TEST_F(CardModeDevice, SmallCardsMoveSixteenPagesABlock) {
    test::BridgeRig rig(image_.Path());
    ASSERT_EQ(Connect(), 1);
    // A size of 64 is refused with 0 and leaves the block size at 16384; a size of 8 gives
    // 8192-byte blocks.
    EXPECT_EQ(device_.SetCardSize(64), 0);
    EXPECT_EQ(device_.GetBlockBytes(), 16384u);
    ASSERT_EQ(device_.SetCardSize(8), 1);
    std::vector<std::uint8_t> block(8192);
    rig.Bridge().ClearLog();
    ASSERT_EQ(device_.ReadBlock(0x2000, block), 1);
    // 16 * 544 = 8704 bytes is below 16384, so even through tavrin2 the read is one command plus a
    // single bulk record.
    ASSERT_EQ(rig.Bridge().Log().size(), 2u);
    EXPECT_EQ(rig.Bridge().Log()[1].length, 16u * 544);
}

TEST_F(CardModeDevice, CardFailuresReachTheUserAsTheErrorTableSaysThem) {
    struct Case {
        const char* fault;
        const char* text;
        int (*operation)(CCardDevice&);
    };
    // Static so that the capture-free lambdas below, which must convert to plain function
    // pointers, can still reach it.
    static std::vector<std::uint8_t> block(16384, 0x00);
    const Case cases[] = {
        {"bad=3", "Write fail at SSFDC (bad block)",
         [](CCardDevice& d) { return d.WriteBlock(3 * 16384, block); }},
        {"bad=3", "Erase fail at SSFDC (bad block)", [](CCardDevice& d) { return d.EraseBlock(3 * 16384); }},
        {"busy", "Timeout. when waiting busy off (during write, erase operation)",
         [](CCardDevice& d) { return d.EraseBlock(0); }},
        {"short", "I/O timeout error.\nDevice is not attached.",
         [](CCardDevice& d) { return d.ReadBlock(0, block); }},
        // A bridge that sends no status bytes confirms nothing.
        {"short-answers=3", "Write fail at SSFDC (bad block)", [](CCardDevice& d) { return d.WriteBlock(0, block); }},
        {"short-answers=3", "Erase fail at SSFDC (bad block)", [](CCardDevice& d) { return d.EraseBlock(0); }},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh bridge with its own fault and a new connect, and the device is
        // closed after it so the next case starts unbound.
        test::BridgeRig rig(image_.Path(), c.fault);
        ASSERT_EQ(Connect(), 1) << c.fault;
        EXPECT_EQ(c.operation(device_), 0) << c.fault;
        EXPECT_EQ(device_.GetErrorText(), c.text) << c.fault;
        device_.Close();
    }
}

TEST_F(CardModeDevice, AFailedReadLeavesTheCallersBufferAlone) {
    test::BridgeRig rig(image_.Path(), "short");
    ASSERT_EQ(Connect(), 1);
    std::vector<std::uint8_t> buffer(16384, 0x5A);
    EXPECT_EQ(device_.ReadBlock(0, buffer), 0);
    // The 0x5A fill stays intact, so a failed read copies nothing into the caller's buffer.
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(16384, 0x5A));
}

TEST_F(CardModeDevice, ABlockCallWithTooSmallABufferSaysSo) {
    test::BridgeRig rig(image_.Path());
    ASSERT_EQ(Connect(), 1);
    std::vector<std::uint8_t> block(16384), small(8192, 0x5A);
    ASSERT_EQ(device_.ReadBlock(0, block), 1);
    ASSERT_EQ(device_.GetErrorText(), "No error.");
    rig.Bridge().ClearLog();

    // An 8192-byte buffer against a 16384-byte block is refused before any transfer, which is why
    // the bridge log stays empty.
    EXPECT_EQ(device_.ReadBlock(0, small), 0);
    EXPECT_EQ(device_.GetErrorText(), "Unknown error.");
    EXPECT_EQ(small, std::vector<std::uint8_t>(8192, 0x5A));
    EXPECT_EQ(device_.WriteBlock(0, small), 0);
    EXPECT_EQ(device_.GetErrorText(), "Unknown error.");
    EXPECT_TRUE(rig.Bridge().Log().empty()) << "nothing reaches the bridge";

    // The text follows the latest call.
    ASSERT_EQ(device_.ReadBlock(0, block), 1);
    EXPECT_EQ(device_.GetErrorText(), "No error.");
}

TEST_F(CardModeDevice, ARefusedSmartMediaModeIsReportedAndTheConnectGoesOn) {
    test::BridgeRig rig(image_.Path(), "refuse-mode=3");
    // The connect still returns 1 even though the mode was refused; the refusal only produces the
    // one message.
    EXPECT_EQ(Connect(), 1);
    EXPECT_EQ(messages_.texts, std::vector<std::string>{"32M Memory device initialization failed."});
}

TEST_F(CardModeDevice, ClocksAreTriedFastestFirstDownToFourHundredKilohertz) {
    struct Case {
        const char* refused;
        std::vector<std::string> texts;
        std::vector<std::uint16_t> tried;
    };
    // Clock values 2, 1 and 0 are tried in that order, and a message names each refused one. With
    // all three refused the connect still returns 1. When only clock 1 is refused, 2 is accepted
    // first, so 1 is never tried and no message appears.
    const Case cases[] = {
        {"refuse-clock=2,refuse-clock=1", {"12Mhz USB setting failed.", "6Mhz USB setting failed."}, {2, 1, 0}},
        {"refuse-clock=2,refuse-clock=1,refuse-clock=0",
         {"12Mhz USB setting failed.", "6Mhz USB setting failed.", "400Khz USB setting failed."},
         {2, 1, 0}},
        {"refuse-clock=1", {}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        test::BridgeRig rig(image_.Path(), c.refused);
        messages_.texts.clear();
        EXPECT_EQ(Connect(), 1);
        EXPECT_EQ(messages_.texts, c.texts);
        std::vector<std::uint16_t> tried;
        for (const TransferRecord& r : rig.Bridge().Log())
            if (r.kind == Kind::ControlOut && r.requestOrEndpoint == 6) tried.push_back(r.value);
        EXPECT_EQ(tried, c.tried);
        device_.Close();
    }
}

TEST_F(CardModeDevice, ACardLibraryWithoutARequiredEntryPointIsNotBound) {
    test::BridgeRig rig(image_.Path());
    struct Case {
        const char* missing;
        bool required;
    };
    const Case cases[] = {
        {"IOOpenPort", true},          {"IOClose", true},          {"IOGetLastError", true},
        {"DEVICEReadGPIO", true},      {"DEVICESetClock", true},   {"DEVICESelectMode", true},
        {"SSFDCReadMultiBlock", true}, {"SSFDCWriteMultiBlock", true}, {"SSFDCEraseBlock", true},
        {"MMCReadMultiBlock", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Every case replaces kvcard.dll with a build that lacks one entry point. The USB library
        // is then put back as variant A, so each case starts from the same pair of modules.
        Install(fs::path(MURMEX_PARTIAL_KVCARD_DIR) / c.missing / "kvcard.dll", "kvcard.dll");
        InstallUsbLibrary(UsbLibraryCopy::VariantA);
        messages_.texts.clear();
        if (c.required) {
            EXPECT_EQ(Connect(), 0);
            // A missing required entry point fails the connect with three identical messages, and
            // leaves the device reporting the same state as one that was never connected.
            EXPECT_EQ(messages_.texts, std::vector<std::string>(3, "Can't found function from DLL"));
            EXPECT_EQ(device_.GetErrorText(), "USB setting failed.") << "nothing stays bound";
            EXPECT_EQ(device_.IsDeviceAlive(), 0);
        } else {
            EXPECT_EQ(Connect(), 1);
            EXPECT_TRUE(messages_.texts.empty());
        }
        device_.Close();
    }
}

// Lines of the process's memory map that show a mapped file which has since
// been replaced on disk.
std::vector<std::string> ReplacedMappings(const std::string& name) {
    // Uses the Linux per-process memory map; a mapping whose file was replaced or removed is shown
    // with "(deleted)".
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> found;
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos && line.find("(deleted)") != std::string::npos) found.push_back(line);
    return found;
}

TEST_F(CardModeDevice, TheUsbLibraryWrittenOutIsTheOneTheNextAttemptLoads) {
    test::BridgeRig rig(image_.Path());
    // Installed is the build for a driver of another make: it cannot reach
    // this bridge, so the first attempt fails and the second writes variant A.
    InstallUsbLibrary(UsbLibraryCopy::VariantB);
    ASSERT_EQ(Connect(), 1) << "the second attempt went on with the library it had loaded before";
    EXPECT_TRUE(messages_.texts.empty());
    // The first attempt fails with variant B. The library is then written out as variant A at this
    // path, and the file's bytes and the process's mappings are checked against what the second
    // attempt loaded.
    EXPECT_EQ(device_.WrittenLibraryPath(), (programDir_ / "hvtavrin.dll").string());
    const auto a = EmbeddedUsbLibrary(UsbLibraryCopy::VariantA);
    EXPECT_EQ(ProgramFile("hvtavrin.dll"), std::vector<std::uint8_t>(a.begin(), a.end()));
    EXPECT_EQ(ReplacedMappings("hvtavrin.dll"), std::vector<std::string>{}) << "a replaced copy is still mapped";
    EXPECT_EQ(device_.IsDeviceAlive(), 1);
}

TEST_F(CardModeDevice, ABridgeThatRefusesTwelveMegahertzRunsAtSix) {
    test::BridgeRig rig(image_.Path(), "refuse-clock=2");
    EXPECT_EQ(Connect(), 1);
    EXPECT_EQ(messages_.texts, std::vector<std::string>{"12Mhz USB setting failed."});
}

TEST_F(CardModeDevice, LivenessFollowsTheBridgeAndCloseUnbinds) {
    auto rig = std::make_unique<test::BridgeRig>(image_.Path());
    // Before any connect the device is not alive and reports "USB setting failed."; after Close it
    // reports the same text again.
    EXPECT_EQ(device_.IsDeviceAlive(), 0);
    EXPECT_EQ(device_.GetErrorText(), "USB setting failed.");
    ASSERT_EQ(Connect(), 1);
    EXPECT_EQ(device_.IsDeviceAlive(), 1);
    EXPECT_EQ(device_.GetErrorText(), "No error.");
    rig.reset();
    EXPECT_EQ(device_.IsDeviceAlive(), 0);
    // Close still returns 1 once the bridge is gone.
    EXPECT_EQ(device_.Close(), 1);
    EXPECT_EQ(device_.GetErrorText(), "USB setting failed.");
    std::vector<std::uint8_t> buffer(16384);
    EXPECT_EQ(device_.ReadBlock(0, buffer), 0);
}

// Pulled from another thread while blocks are read: the read fails, the
// liveness check says so at its next call, and the bridge plugged in again
// connects.
TEST_F(CardModeDevice, ABridgePulledWhileBlocksMoveIsSeenGoneAndConnectsAgain) {
    auto rig = std::make_unique<test::BridgeRig>(image_.Path());
    ASSERT_EQ(Connect(), 1);
    std::atomic<int> reads{0};
    auto reading = std::async(std::launch::async, [&] {
        std::vector<std::uint8_t> block(16384);
        int read = 1;
        // Reads cycle over the first 64 blocks, the first 1 MiB, and stop at the first failure.
        // The 100000 cap ends the loop even if the bridge is never pulled.
        for (std::uint32_t i = 0; i < 100000 && read == 1; ++i, ++reads) read = device_.ReadBlock((i % 64) * 16384, block);
        return read;
    });
    // Waits until at least 10 reads have finished, or the reader has ended on its own, so the
    // bridge is pulled while reads are in progress.
    while (reads < 10 && reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        std::this_thread::yield();
    rig.reset();
    EXPECT_EQ(reading.get(), 0);
    EXPECT_EQ(device_.IsDeviceAlive(), 0);
    device_.Close();

    // A new bridge on the same image must connect again after Close.
    rig = std::make_unique<test::BridgeRig>(image_.Path());
    EXPECT_EQ(Connect(), 1);
    EXPECT_EQ(device_.IsDeviceAlive(), 1);
}

TEST(CardErrorTextTest, CodesBeyondTheTableHaveNoText) {
    EXPECT_EQ(CardErrorText(0), "No error.");
    EXPECT_EQ(CardErrorText(13), "Write fail at SSFDC (bad block)");
    // Codes 0 through 13 have texts; 14 and every code above it give an empty string.
    EXPECT_EQ(CardErrorText(14), "");
    EXPECT_EQ(CardErrorText(0xFFFFFFFF), "");
}

}  // namespace
}  // namespace murmex
