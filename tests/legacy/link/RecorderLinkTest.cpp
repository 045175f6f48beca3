// The recorder link over the parallel port, mode '9' (registers) and mode
// 'N' (the port driver's command lists), against the emulated recorder
// through the ppdev code: finding and calibrating the port, the line
// sequences, the page requests and how each fault of the far end shows.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <vector>

#include "LinkCalls.h"
#include "LinkState.h"
#include "LptRig.h"
#include "PortFinder.h"
#include "PortLines.h"
#include "RecorderLink.h"

namespace murmex::legacy {
namespace {

using Page = std::array<std::uint8_t, kRecorderPageBytes>;

Page PatternPage(unsigned seed) {
    Page page{};
    const auto bytes = test::Pattern(page.size(), seed);
    std::copy(bytes.begin(), bytes.end(), page.begin());
    return page;
}

void ResetLink() {
    LinkClose();
    Link().mode = kModeDriver;
    Link().port = 0x378;
    SetDelays(20, 1067, 30);
}

class RecorderLink : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override { ResetLink(); }
    void TearDown() override { ResetLink(); }
    char Mode() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Modes, RecorderLink, ::testing::Values(kModeDirect, kModeDriver),
                         [](const auto& info) { return info.param == kModeDirect ? "Direct" : "Driver"; });

TEST_P(RecorderLink, FindsTheRecorderAndMovesPagesBothWays) {
    test::LptRig rig;
    ASSERT_EQ(FindRecorder(Mode(), 0), 0x378);
    EXPECT_EQ(LinkMode(), Mode());

    const Page first = PatternPage(1);
    ASSERT_TRUE(LinkWritePage(0x4200, first));
    Page back{};
    ASSERT_TRUE(LinkReadPage(0x4200, back));
    EXPECT_EQ(back, first);
    EXPECT_EQ(rig.Image().Bytes(0x4200, 512), std::vector<std::uint8_t>(first.begin(), first.end()));

    // Programming only clears bits; an erase sets the whole block again.
    const Page second = PatternPage(2);
    ASSERT_TRUE(LinkWritePage(0x4200, second));
    ASSERT_TRUE(LinkReadPage(0x4200, back));
    for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], first[i] & second[i]) << i;
    ASSERT_TRUE(LinkEraseBlock(1));
    EXPECT_EQ(rig.Image().Bytes(16384, 16384), std::vector<std::uint8_t>(16384, 0xFF));
}

TEST_P(RecorderLink, RefusedRequestsFail) {
    test::LptRig rig;
    ASSERT_EQ(FindRecorder(Mode(), 0), 0x378);
    Page page{};
    const std::uint64_t requests = rig.Recorder().Requests();
    // Not page-aligned: refused here, before anything is sent.
    EXPECT_FALSE(LinkReadPage(0x4201, page));
    EXPECT_FALSE(LinkWritePage(0x4300, page));
    EXPECT_FALSE(LinkEraseBlock(0x10000));
    EXPECT_EQ(rig.Recorder().Requests(), requests);
    // Beyond the 16 MB card: the recorder refuses.
    EXPECT_FALSE(LinkReadPage(16u << 20, page));
    EXPECT_FALSE(LinkWritePage(16u << 20, page));
    EXPECT_FALSE(LinkEraseBlock(1024));
    EXPECT_EQ(rig.Recorder().Requests(), requests + 3);
    EXPECT_TRUE(LinkEraseBlock(1023));
}

TEST_P(RecorderLink, AReadRequestCarriesItsAddressAndSum) {
    test::LptRig rig;
    ASSERT_EQ(FindRecorder(Mode(), 0), 0x378);
    Page page{};
    ASSERT_TRUE(LinkReadPage(0x00404200, page));
    EXPECT_EQ(rig.Recorder().LastRequest(), (std::vector<std::uint8_t>{0x05, 0x52, 0x00, 0x40, 0x42, 0x00, 0xD4}));
}

TEST(RecorderLinkLines, AByteGoesOutLeastSignificantBitFirstOnLineSeven) {
    const auto values = SendBitValues(0x01);
    EXPECT_EQ(values[0], 0xA9);
    EXPECT_EQ(values[1], 0xA8);
    for (std::size_t i = 2; i < values.size(); i += 2) {
        EXPECT_EQ(values[i], 0x29) << i;
        EXPECT_EQ(values[i + 1], 0x28) << i;
    }
}

// The delays come from how long 16000 sends (mode 'N': 1000 requests of 18
// writes) and 24000 receive steps (1000 requests of 26) take: 83 - ms, or
// 27 beyond 56 ms.
TEST(RecorderLinkCalibration, ByteDelaysFollowThePortsSpeed) {
    struct Case {
        char mode;
        const char* accessNs;
        std::uint32_t writeDelay, readDelay;
    };
    const Case cases[] = {
        {kModeDirect, "1875", 53, 38},  // 30 ms, 45 ms
        {kModeDirect, "3750", 27, 27},  // 60 ms, 90 ms
        {kModeDirect, "1000", 67, 59},  // 16 ms, 24 ms
        {kModeDriver, "1000", 65, 57},  // 18 ms, 26 ms
    };
    for (const Case& c : cases) {
        ResetLink();
        test::LptRig rig(std::string("access-ns=") + c.accessNs);
        ASSERT_EQ(SetUpPort(c.mode, 0x378, 1), 0);
        EXPECT_EQ(CalibratePortOf(c.mode, 0x378), static_cast<std::int32_t>(c.readDelay)) << c.mode << c.accessNs;
        EXPECT_EQ(Link().writeByteDelayUs, c.writeDelay) << c.mode << c.accessNs;
    }
    ResetLink();
}

// Which candidates are tried and how often: the recorder hears every ping
// but answers none. In mode '9' the calibration's first send clocks one
// stray bit into the recorder, so it makes nothing of the first ping.
TEST(RecorderLinkFinding, TriesEachCandidateItsNumberOfTimes) {
    struct Case {
        char mode;
        int which;
        const char* port;
        std::uint64_t pingsHeard;
    };
    const Case cases[] = {
        {kModeDirect, 2, "0x278", 10 - 1},
        {kModeDirect, 0, "0x278", 3 - 1},
        {kModeDriver, 0, "0x378", 2},
        {kModeDriver, 3, "0x3BC", 10},
        {kModeDriver, 1, "0x278", 0},
    };
    for (const Case& c : cases) {
        ResetLink();
        test::LptRig rig(std::string("stall=0,port=") + c.port);
        EXPECT_EQ(FindRecorder(c.mode, c.which), 0) << c.mode << c.which;
        EXPECT_EQ(rig.Recorder().Requests(), c.pingsHeard) << c.mode << c.which;
    }
    ResetLink();
    test::LptRig rig("port=0x278");
    EXPECT_EQ(FindRecorder(kModeDirect, 2), 0x278);
    EXPECT_EQ(Link().port, 0x278);
    EXPECT_EQ(FindRecorder(kModeDirect, 4), 0);
    ResetLink();
}

// Any reply but 0x05 'Y' is no answer: a bit flipped in a reply costs that attempt.
TEST(RecorderLinkFinding, AnAnswerAtALaterAttemptCounts) {
    struct Case {
        char mode;
        int which;
        const char* flips;
        std::uint16_t found;
        std::uint64_t pingsHeard;
    };
    const Case cases[] = {
        {kModeDriver, 1, "flip=0,flip=3", 0x378, 3},  // 0x04 'Y', then 0x05 'X', then the answer
        {kModeDriver, 0, "flip=0,flip=3", 0, 2},      // only two attempts each
        {kModeDriver, 0, "flip=1", 0x378, 2},
        {kModeDirect, 0, "flip=0", 0x378, 2},         // the stray bit, 0x04 'Y', the answer
        {kModeDirect, 0, "flip=0,flip=2", 0, 2},      // three attempts each
    };
    for (const Case& c : cases) {
        ResetLink();
        test::LptRig rig(c.flips);
        EXPECT_EQ(FindRecorder(c.mode, c.which), c.found) << c.mode << c.flips;
        EXPECT_EQ(rig.Recorder().Requests(), c.pingsHeard) << c.mode << c.flips;
    }
    ResetLink();
}

// Each fault of the far end fails the page read it hits, and the link goes
// on with the next request.
TEST(RecorderLinkFaults, AFaultyAnswerFailsTheRead) {
    struct Case {
        const char* options;
        bool firstRead;
    };
    // Reply bytes 0-1 answer the ping; a page read's answer is bytes 2-3
    // (0x05 0x06), 4-515 the page and 516 its sum.
    const Case cases[] = {
        {"", true},
        {"flip=2", false},    // no acknowledgement
        {"flip=3", false},
        {"flip=100", false},  // a page byte
        {"flip=516", false},  // the sum
        {"stall=2", false},
        {"stall=300", false},
        {"slow=1000", true},  // within the command wait of 1067 us
        {"slow=2000", false},
        {"absent", false},
    };
    for (const Case& c : cases) {
        ResetLink();
        test::LptRig rig(c.options);
        if (std::string(c.options) != "absent") ASSERT_EQ(FindRecorder(kModeDriver, 1), 0x378) << c.options;
        else ASSERT_EQ(FindRecorder(kModeDriver, 1), 0);
        Page page{};
        EXPECT_EQ(LinkReadPage(0x8000, page), c.firstRead) << c.options;
        const bool stalled = std::string(c.options).starts_with("stall") || std::string(c.options) == "absent";
        EXPECT_EQ(LinkReadPage(0x8000, page), !stalled && std::string(c.options) != "slow=2000") << c.options;
    }
    // A longer command wait lets a slow recorder answer.
    ResetLink();
    test::LptRig rig("slow=2000");
    ASSERT_EQ(FindRecorder(kModeDriver, 1), 0x378);
    SetDelays(20, 2500, 30);
    Page page{};
    EXPECT_TRUE(LinkReadPage(0x8000, page));
    ResetLink();
}

TEST(RecorderLinkFaults, TheRecorderRefusesARequestWithABadSum) {
    test::LptRig rig;
    ResetLink();
    ASSERT_EQ(SetUpPort(kModeDriver, 0x378, 1), 0);
    const std::uint8_t badErase[] = {0x05, 'E', 0x00, 0x01, 0x47};
    EXPECT_EQ(SendBytes(kModeDriver, 0x378, badErase, 5, 30), 5);
    std::uint8_t answer[2] = {};
    EXPECT_EQ(ReceiveBytes(kModeDriver, 0x378, answer, 2, 30), 2);
    EXPECT_EQ(answer[0], 0x05);
    EXPECT_EQ(answer[1], 0x15);
    EXPECT_EQ(rig.Image().Bytes(16384, 1)[0], 0xFF);
    ResetLink();
}

// After a request cut short, the resynchronisation reads what is left and
// pings until the recorder answers.
TEST_P(RecorderLink, ResynchronisesAfterACutRequest) {
    test::LptRig rig;
    ASSERT_EQ(FindRecorder(Mode(), 0), 0x378);
    const std::uint8_t half[] = {0x05, 'W', 0x00, 0x00, 0x42};
    LinesOfMode(Mode()).Send(0x378, half, 30);
    EXPECT_EQ(ResynchroniseRecorder(Mode(), 0), 0x378);
    Page page{};
    EXPECT_TRUE(LinkReadPage(0, page));
    EXPECT_EQ(ResynchroniseRecorder(Mode(), 2), 0);
}

TEST(RecorderLinkResync, SaysWhenThePortDriverIsMissing) {
    test::LptRig rig;
    ResetLink();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ResynchroniseRecorder(kModeDriver, 3), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Port Driver: Cannot found Port Driver.\n");
    ResetLink();
}

TEST(RecorderLinkLog, OneLinePerRequest) {
    const std::string log = ::testing::TempDir() + "lpt-recorder.log";
    std::remove(log.c_str());
    {
        test::LptRig rig("log=" + log);
        ResetLink();
        ASSERT_EQ(FindRecorder(kModeDriver, 1), 0x378);
        Page page{};
        ASSERT_TRUE(LinkReadPage(0x00404200, page));
        ASSERT_TRUE(LinkWritePage(0x200, page));
        ASSERT_TRUE(LinkEraseBlock(257));
        ResetLink();
    }
    std::ifstream in(log);
    std::vector<std::string> requests;
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(" accesses=");
        ASSERT_NE(at, std::string::npos) << line;
        requests.push_back(line.substr(0, at));
    }
    EXPECT_EQ(requests, (std::vector<std::string>{"X", "R 0x00404200", "W 0x00000200", "E 257"}));
}

TEST(RecorderLinkBytes, ByteSumIsTheEightBitSum) {
    const std::uint8_t bytes[] = {0x52, 0x00, 0x40, 0x42, 0x00, 0xFF, 0x02};
    EXPECT_EQ(ByteSum(bytes), 0xD5);
    EXPECT_EQ(ByteSum({}), 0);
}

}  // namespace
}  // namespace murmex::legacy
