// The link over the USB card bridge: kvcard.dll bound by name from a
// program folder of the test's own, the USB access library, the device
// manager, the bridge driver and an emulated bridge with a 16 MB
// SmartMedia card.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "BridgeRig.h"
#include "CardModules.h"
#include "RecorderLink.h"
#include "UsbLink.h"

namespace murmex::legacy {
namespace {

namespace fs = std::filesystem;

class LinkUsb : public ::testing::Test {
protected:
    void SetUp() override {
        programDir_ = fs::temp_directory_path() / ("murmex-link-usb-" + std::to_string(::getpid()));
        fs::create_directories(programDir_);
        test::InstallCardModules(programDir_.string() + "/");
    }
    void TearDown() override {
        CloseUsb();
        ::unsetenv("MURMEX_PROGRAM_DIR");
        fs::remove_all(programDir_);
    }
    // Selects the bridge; the boxes it showed, one per line.
    std::string Select(int expected) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(SelectUsb(), expected);
        return ::testing::internal::GetCapturedStderr();
    }

    fs::path programDir_;
    test::TempCardImage image_{16u << 20};
};

TEST_F(LinkUsb, PagesAndBlocksGoThroughTheBridge) {
    test::BridgeRig rig(image_.Path());
    EXPECT_EQ(Select(kUsbLinkAnswer), "");
    EXPECT_EQ(LinkMode(), 'U');

    std::array<std::uint8_t, 512> page{};
    const auto pattern = test::Pattern(512, 3);
    std::copy(pattern.begin(), pattern.end(), page.begin());
    ASSERT_TRUE(LinkWritePage(0x8200, page));
    EXPECT_EQ(image_.Bytes(0x8200, 512), pattern);
    std::array<std::uint8_t, 512> back{};
    ASSERT_TRUE(LinkReadPage(0x8200, back));
    EXPECT_EQ(back, page);
    ASSERT_TRUE(LinkEraseBlock(2));
    EXPECT_EQ(image_.Bytes(0x8000, 16384), std::vector<std::uint8_t>(16384, 0xFF));

    EXPECT_EQ(ReopenUsb(), kUsbLinkAnswer);
    EXPECT_TRUE(LinkReadPage(0, back));
    LinkClose();
    EXPECT_FALSE(LinkReadPage(0, back));
    EXPECT_EQ(ReopenUsb(), 0);
}

// The bridge takes the fastest clock it can; each refusal is a box, and the
// link is up whatever the clock.
TEST_F(LinkUsb, FallsBackToASlowerClock) {
    struct Case {
        const char* refused;
        const char* boxes;
    };
    const Case cases[] = {
        {"refuse-clock=2", "USB Error: USB 12Mhz Setting fales.\n"},
        {"refuse-clock=2,refuse-clock=1", "USB Error: USB 12Mhz Setting fales.\nUSB Error: USB 6Mhz Setting fales.\n"},
        {"refuse-clock=2,refuse-clock=1,refuse-clock=0",
         "USB Error: USB 12Mhz Setting fales.\nUSB Error: USB 6Mhz Setting fales.\n"
         "USB Error: USB 400Khz Setting fales.\n"},
    };
    for (const Case& c : cases) {
        test::BridgeRig rig(image_.Path(), c.refused);
        EXPECT_EQ(Select(kUsbLinkAnswer), c.boxes) << c.refused;
        std::array<std::uint8_t, 512> page{};
        EXPECT_TRUE(LinkReadPage(0, page)) << c.refused;
        CloseUsb();
    }
}

TEST_F(LinkUsb, NoBridge) {
    EXPECT_EQ(Select(0), "DLL Error: No such USB Driver.\n");
    std::array<std::uint8_t, 512> page{};
    EXPECT_FALSE(LinkReadPage(0, page));
}

// Seven entry points are needed; the rest may be missing.
TEST_F(LinkUsb, ACardLibraryWithoutAnEntryPoint) {
    struct Case {
        const char* missing;
        int result;
        const char* boxes;
    };
    const Case cases[] = {
        {"SSFDCEraseBlock", 0, "DLL Error: Function not found.\n"},
        {"DEVICESetClock", 0, "DLL Error: Function not found.\n"},
        {"IOClose", 0, "DLL Error: Function not found.\n"},
        {"IOGetLastError", kUsbLinkAnswer, ""},
        {"MMCReadMultiBlock", kUsbLinkAnswer, ""},
    };
    test::BridgeRig rig(image_.Path());
    for (const Case& c : cases) {
        const fs::path next = programDir_ / "kvcard.dll.next";
        fs::copy_file(fs::path(MURMEX_PARTIAL_KVCARD_DIR) / c.missing / "kvcard.dll", next,
                      fs::copy_options::overwrite_existing);
        fs::rename(next, programDir_ / "kvcard.dll");
        EXPECT_EQ(Select(c.result), c.boxes) << c.missing;
        CloseUsb();
    }
}

}  // namespace
}  // namespace murmex::legacy
