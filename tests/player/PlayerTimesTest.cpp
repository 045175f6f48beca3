// The volume slider's level, the time display, the position slider and the
// resume point of a PCM position.
#include <gtest/gtest.h>

#include <vector>

#include "FrameStatistics.h"
#include "MxdPosition.h"
#include "PlayerTimes.h"

namespace murmex::player {
namespace {

TEST(PlayerTimes, VolumeSliderGivesVolumeAndBoost) {
    const struct {
        int slider;
        LevelSetting level;
    } rows[] = {
        {0, {0, 0}},           {1, {7, 0}},           {0x3FFE, {0xFFFB, 0}}, {0x3FFF, {0xFFFF, 0}},
        {0x4000, {0xFFFF, 0}}, {0x40FE, {0xFFFF, 0}}, {0x40FF, {0xFFFF, 1}}, {kInitialVolumeSlider, {0xFFFF, 3}},
        {0x7FFF, {0xFFFF, 64}},
    };
    for (const auto& row : rows) EXPECT_EQ(LevelForSlider(row.slider), row.level) << row.slider;
}

TEST(PlayerTimes, TimeTextAndSliders) {
    const struct {
        std::uint64_t position, total;
        const char* text;
        int slider;
    } rows[] = {
        {0, 0, "0:00:00 / 0:00:00", 0},
        {0, 59, "0:00:00 / 0:00:59", 0},
        {61, 3599, "0:01:01 / 0:59:59", 169},
        {3600, 3600, "1:00:00 / 1:00:00", 10000},
        {7000, 3600, "1:56:40 / 1:00:00", 10000},  // a clock past the end still shows a full slider
        {360000, 400000, "100:00:00 / 111:06:40", 9000},
        {10000000000ull, 10000000000ull, "2777777:46:40 / 2777777:46:40", 10000},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TimeText(row.position, row.total), row.text);
        EXPECT_EQ(PositionSliderValue(row.position, row.total), row.slider) << row.text;
    }
    EXPECT_EQ(SecondsOfPcm(14443), 0u);
    EXPECT_EQ(SecondsOfPcm(14444ull * 3600 * 100), 360000u);
    EXPECT_EQ(SecondsAtSlider(5000, 61), 30u);
    EXPECT_EQ(SecondsAtSlider(10000, 61), 61u);
    EXPECT_EQ(SecondsAtSlider(20000, 61), 61u) << "never past the total";
    EXPECT_EQ(PcmAtSlider(10000, 1ull << 40), 1ull << 40) << "64-bit totals";
    EXPECT_EQ(PcmAtSlider(2500, 14444), 3611u);
}

TEST(PlayerTimes, ResumePointInsideASilenceRun) {
    // SP frame (320 bytes of PCM) at 0, a run of 17 blocks at 24, an LP frame at 26.
    std::vector<std::uint8_t> data(24, 0x80);
    data.insert(data.end(), {0xE0, 0x10});
    data.insert(data.end(), 11, 0x10);
    const struct {
        std::uint64_t target;
        std::uint32_t offset;
        std::uint64_t pcmBefore;
    } rows[] = {
        {0, 0, 0},
        {319, 0, 0},
        {320, 24, 320},            // the run's first block: the run again from its start
        {639, 24, 320},
        {640, 26, 320 + 17 * 320}, // further into the run: the frame after it
        {18 * 320 - 1, 26, 18 * 320},
        {18 * 320 + 319, 26, 18 * 320},
        {19 * 320, 37, 19 * 320},  // past the end
        {1ull << 40, 37, 19 * 320},
    };
    for (const auto& row : rows) {
        const ResumePoint at = ResumePointFor(data, row.target);
        EXPECT_EQ(at.cursor.offset, row.offset) << row.target;
        EXPECT_EQ(at.cursor.runBlocksDone, 0u);
        EXPECT_EQ(at.pcmBefore, row.pcmBefore) << row.target;
    }
}

TEST(PlayerTimes, FrameStatisticsText) {
    // Two SP frames (0x80, 0x9F), a run of 752 blocks, a 4-byte frame, a cut LP frame.
    std::vector<std::uint8_t> data(24, 0x80);
    data.insert(data.end(), 24, 0x9F);
    data.insert(data.end(), {0xFF, 0xFF, 0xC1, 0, 0, 0, 0x41, 1});
    const std::string expected =
        "Code 00 :         \n"
        "Code 20 :         \n"
        "Code 40 :        1 , First Code Pos : 0:00:16Sec(0000036h) , Last Code Pos : 0:00:16Sec(0000036h)\n"
        "Code 60 :         \n"
        "Code 80 :        2 , First Code Pos : 0:00:00Sec(0000000h) , Last Code Pos : 0:00:00Sec(0000018h)\n"
        "Code A0 :         \n"
        "Code C0 :        1 , First Code Pos : 0:00:16Sec(0000032h) , Last Code Pos : 0:00:16Sec(0000032h)\n"
        "Code E0 :        1 , First Code Pos : 0:00:00Sec(0000030h) , Last Code Pos : 0:00:00Sec(0000030h)\n"
        "\n80h Code Count : 1";
    EXPECT_EQ(FrameStatisticsText(data), expected);

    // Formats in another language are used when they take the same
    // arguments; one that would not falls back to the English.
    StatisticsFormats translated;
    translated.count = "[%2.2X] %8.llu";
    translated.positions = " %.1llu:%2.2llu:%2.2llu(%7.7Xh)-%.1llu:%2.2llu:%2.2llu(%7.7Xh) 100%%\n";
    translated.tail = "\n80h: %s";
    const std::string text = FrameStatisticsText(data, translated);
    EXPECT_TRUE(text.starts_with("[00]         \n[20]         \n[40]        1 0:00:16(0000036h)-0:00:16(0000036h) 100%\n"))
        << text;
    EXPECT_TRUE(text.ends_with("\n80h Code Count : 1")) << text;
}

}  // namespace
}  // namespace murmex::player
