// The link's exports as a program calls them: the emulated recorder comes
// in through MURMEX_LPT_EMULATOR, as it does for any program using the
// library, and the boxes are the headless stderr lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CardImages.h"
#include "vexdll.h"

namespace {

class LinkExports : public ::testing::Test {
protected:
    // Back to mode 'N' on the test's recorder, which stays plugged in until
    // the next test's: without it the library would look for a real port.
    void TearDown() override {
        close_VR_USB();
        ::unsetenv("MURMEX_PROGRAM_DIR");
        init_LPT_NT(1);
    }
    // A recorder of its own for each call, on a fresh image.
    void Plug(const std::string& options = "") {
        image_ = std::make_unique<murmex::test::TempCardImage>(16u << 20);
        const std::string setting = options.empty() ? image_->Path() : image_->Path() + "," + options;
        ::setenv("MURMEX_LPT_EMULATOR", setting.c_str(), 1);
    }

    std::unique_ptr<murmex::test::TempCardImage> image_;
};

TEST_F(LinkExports, FindTheRecorderAndCalibrateInEachMode) {
    struct Case {
        const char* options;
        int32_t (*init)(int32_t);
        int32_t which, found, readDelay;
    };
    const Case cases[] = {
        {"", init_LPT_NT, 0, 0x378, 57},  // 26 accesses of 1 us per read step
        {"", init_LPT_9x, 0, 0x378, 59},  // 24 ms of reads
        {"port=0x278", init_LPT_9x, 2, 0x278, 59},
        {"port=0x3BC", init_LPT_NT, 0, 0x3BC, 57},
        {"port=0x278", init_LPT_NT, 1, 0, 0},
        {"absent", init_LPT_NT, 0, 0, 0},
        {"", init_LPT_9x, 4, 0, 0},
        {"", init_LPT_NT, -1, 0, 0},
    };
    for (const Case& c : cases) {
        Plug(c.options);
        EXPECT_EQ(c.init(c.which), c.found) << c.options << " " << c.which;
        if (c.found != 0) {
            EXPECT_EQ(TestPort(c.found), c.readDelay) << c.options;
            EXPECT_EQ(LPT_Clock_Correctly(0), c.found) << c.options;
        }
        EXPECT_EQ(LPT_Clock_Correctly(4), 0);
    }
}

// A ping by hand: 0x05 'X' out, 0x05 'Y' back, on both kinds of lines.
TEST_F(LinkExports, BytesGoBothWaysByHand) {
    struct Case {
        int32_t (*init)(int32_t);
        int32_t (*send)(int32_t, const uint8_t*, int32_t, int32_t, int32_t);
        int32_t (*receive)(int32_t, uint8_t*, int32_t, int32_t, int32_t);
    };
    const Case cases[] = {
        {init_LPT_NT, WBytesPort, RBytesPort},
        {init_LPT_9x, WBytesPort, RBytesPort},
        {init_LPT_NT, WBytesPort_NT, RBytesPort_NT},
        {init_LPT_9x, WBytesPort_9x, RBytesPort_9x},
    };
    const uint8_t ping[] = {0x05, 'X'};
    for (const Case& c : cases) {
        Plug();
        ASSERT_EQ(c.init(1), 0x378);
        EXPECT_EQ(c.send(0x378, ping, 2, 0, 30), 2);
        uint8_t answer[2] = {};
        EXPECT_EQ(c.receive(0x378, answer, 2, 0, 20), 2);
        EXPECT_EQ(answer[0], 0x05);
        EXPECT_EQ(answer[1], 'Y');
        // Nothing to send or nowhere to put it.
        EXPECT_EQ(c.send(0x378, nullptr, 2, 0, 30), 0);
        EXPECT_EQ(c.send(0x378, ping, 0, 0, 30), 0);
        EXPECT_EQ(c.receive(0x378, answer, -2, 0, 30), 0);
        EXPECT_EQ(c.receive(0x10000, answer, 2, 0, 30), 0);
    }
}

TEST_F(LinkExports, RegistersAndSetUp) {
    Plug();
    EXPECT_EQ(WPort(0x378, 0x2C), 0);
    EXPECT_EQ(RPort(0x378) & 0x40, 0x40);  // the recorder's line idles high
    EXPECT_EQ(RPort(0x3BC), 0xFF);         // no port there
    EXPECT_EQ(SetECP_9x(0x378, 1), 0);
    EXPECT_EQ(SetECP_NT(0x378, 1), 0);
    EXPECT_EQ(SetECP_NT(0x3BC, 1), 1);
    EXPECT_EQ(nsDelay(1234), 1234);
    EXPECT_EQ(Set_Time(20, 1067, 30), 0);
}

TEST_F(LinkExports, ResynchronisingWithoutThePortDriverSaysSo) {
    Plug();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LPT_Clock_Correctly_NT(3), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Port Driver: Cannot found Port Driver.\n");
    EXPECT_EQ(LPT_Clock_Correctly_9x(1), 0x378);
}

// Mode 'U' without a card access library: the port calls refuse with their boxes.
TEST_F(LinkExports, UsbModeWithoutTheCardLibrary) {
    const std::filesystem::path empty = std::filesystem::path(::testing::TempDir()) / "link-no-kvcard";
    std::filesystem::create_directories(empty);
    ::setenv("MURMEX_PROGRAM_DIR", (empty.string() + "/").c_str(), 1);
    Plug();
    const uint8_t ping[] = {0x05, 'X'};
    uint8_t answer[2] = {};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(init_USB(0), 0);
    EXPECT_EQ(WBytesPort(0x378, ping, 2, 0, 30), 0);
    EXPECT_EQ(RBytesPort(0x378, answer, 2, 0, 30), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "DLL Error: No such kvcard.dll\n"
              "DLL Error: Function error : Write port.\n"
              "DLL Error: Function error : Read port.\n");
    EXPECT_EQ(TestPort(0x378), 0);
    EXPECT_EQ(TestPort_USB(0x378), 0);
    EXPECT_EQ(LPT_Clock_Correctly(0), 0);
    EXPECT_EQ(close_VR_USB(), 0);
}

}  // namespace
