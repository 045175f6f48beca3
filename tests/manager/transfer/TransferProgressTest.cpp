/*
 * Checks the text figures a transfer progress model produces from elapsed milliseconds, announced
 * total and bytes done: size, rate, elapsed time, estimate, percentage and bar position, plus its
 * labels and caption. A parameterised table runs one Update per case on a fresh model. Separate
 * tests walk the boundaries of size, rate, times and percentage, including byte counts whose
 * products no longer fit 32 bits. Reset is checked to restore the initial caption and figures,
 * FormatProgressLine to assemble one text line from a model, and a temporary translator to change
 * labels and time units.
 */
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Texts.h"
#include "TransferProgress.h"

namespace murmex {
namespace {

// One row of the Update table: the three inputs passed to Update and the six figures expected
// back; name only labels the generated test.
struct UpdateCase {
    const char* name;
    std::uint32_t elapsedMs;
    std::uint32_t totalBytes;
    std::uint32_t doneBytes;
    const char* size;
    const char* rate;
    const char* elapsed;
    const char* estimate;
    const char* percentage;
    int position;
};

// Expected figures worked out by hand from the window's arithmetic.
const UpdateCase kUpdateCases[] = {
    {"nothing yet", 0, 0, 0, "0K", "0K", "  0Min  0Sec", "  0Min  0Sec", "0%", 0},
    {"half way", 10000, 2048000, 1024000, "2,000K", "100K", "  0Min 10Sec", "  0Min 20Sec", "50%", 50},
    // Under a tenth of a percent done: the estimate falls back to d / 10.
    {"barely started", 10000, 10000000, 1, "9,765K", "0K", "  0Min 10Sec", " 16Min 40Sec", "0%", 0},
    // Done, or more than announced: the estimate is the elapsed time.
    {"overshoot", 75000, 512000, 600000, "500K", "7K", "  1Min 15Sec", "  1Min 15Sec", "100%", 100},
    {"exactly done", 3000, 5000000, 5000000, "4,882K", "1627K", "  0Min  3Sec", "  0Min  3Sec", "100%", 100},
    // Nothing announced: a full permille for the estimate but 0%.
    {"no total", 5000, 0, 100, "0K", "0K", "  0Min  5Sec", "  0Min  5Sec", "0%", 0},
    // 100 x done no longer fits 32 bits: half of 100 MB is still half.
    {"past 42 MB", 60000, 100000000, 50000000, "97,656K", "813K", "  1Min  0Sec", "  2Min  0Sec", "50%", 50},
    // Nor does the remainder x 10, near the top of the range.
    {"near 4 GB", 600000, 4000000000u, 3500000000u, "3906,250K", "5696K", " 10Min  0Sec", " 11Min 25Sec", "87%", 87},
    // Numbers wider than three characters are not cut.
    {"longest elapsed", 4294967295u, 0, 0, "0K", "0K", "71582Min 47Sec", "71582Min 47Sec", "0%", 0},
    {"fastest rate", 1, 4294967295u, 4294967295u, "4194,303K", "4194303999K", "  0Min  0Sec", "  0Min  0Sec", "100%", 100},
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class TransferProgressUpdate : public ::testing::TestWithParam<UpdateCase> {};

// Each case starts from a fresh model, so no figure carries over from an earlier case. For "half
// way", 2048000 / 1024 = 2000K shown as "2,000K", 1024000 bytes in 10 s is 102400 B/s = 100K, and
// half done in 10 s gives a 20 s estimate; "near 4 GB" shows the comma goes only before the last
// three digits.
TEST_P(TransferProgressUpdate, Figures) {
    const UpdateCase& c = GetParam();
    TransferProgressModel model;
    model.Update(c.elapsedMs, c.totalBytes, c.doneBytes);
    EXPECT_EQ(model.Size(), c.size);
    EXPECT_EQ(model.Rate(), c.rate);
    EXPECT_EQ(model.Elapsed(), c.elapsed);
    EXPECT_EQ(model.Estimate(), c.estimate);
    EXPECT_EQ(model.Percentage(), c.percentage);
    EXPECT_EQ(model.Position(), c.position);
}

// The lambda turns each case name into the test's suffix, replacing spaces with underscores
// because gtest accepts only letters, digits and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Known, TransferProgressUpdate, ::testing::ValuesIn(kUpdateCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (ch == ' ') ch = '_';
                             }
                             return name;
                         });

// Size is whole kilobytes rounded down, so 1023 bytes gives 0K. The comma appears once the byte
// count passes 1024000, so 1024001 bytes, still 1000K after the division, already reads "1,000K".
// Only the total affects the size, so elapsed and done stay 0.
TEST(TransferProgressModel, SizeSwitchesToThousandsPast1000K) {
    const struct {
        std::uint32_t bytes;
        const char* text;
    } cases[] = {
        {1023, "0K"},          {1024, "1K"},          {1024000, "1000K"},
        {1024001, "1,000K"},   {1025024, "1,001K"},   {1048576, "1,024K"},
        {5000000, "4,882K"},   {20480000, "20,000K"},
    };
    TransferProgressModel model;
    for (const auto& c : cases) {
        model.Update(0, c.bytes, 0);
        EXPECT_EQ(model.Size(), c.text) << c.bytes;
    }
}

// Rate is bytes done per second in whole kilobytes, rounded down: 1000 bytes in 7 ms, divided by
// 1024, truncates to 139K. With zero elapsed the rate is 0K however much is done.
TEST(TransferProgressModel, RateIsWholeKilobytesPerSecond) {
    const struct {
        std::uint32_t elapsedMs;
        std::uint32_t doneBytes;
        const char* text;
    } cases[] = {
        {1000, 1023, "0K"},
        {1000, 1024, "1K"},
        {3, 3072, "1000K"},  // no thousands comma on the rate
        {0, 1000000, "0K"},
        {7, 1000, "139K"},   // 142857.1 bytes/s
    };
    TransferProgressModel model;
    for (const auto& c : cases) {
        // The total stays fixed at 4000000, so only elapsed time and bytes done vary the rate.
        model.Update(c.elapsedMs, 4000000, c.doneBytes);
        EXPECT_EQ(model.Rate(), c.text) << c.elapsedMs << " ms, " << c.doneBytes << " bytes";
    }
}

// A new model already carries the default caption. Reset without a name must bring back every
// label, the Cancel text and all zero figures, even after an Update has changed them.
TEST(TransferProgressModel, ResetRestoresFreshWindow) {
    TransferProgressModel model;
    EXPECT_EQ(model.Caption(), "Data Up/Down");

    // The name given to Reset becomes the caption until the next Reset.
    model.Reset("DownLoad - MsgA001.mxd");
    model.Update(10000, 2048000, 1024000);
    // Updates touch only the figures.
    EXPECT_EQ(model.Caption(), "DownLoad - MsgA001.mxd");
    EXPECT_EQ(model.SizeLabel(), "File Size :");

    model.Reset();
    EXPECT_EQ(model.Caption(), "Data Up/Down");
    EXPECT_EQ(model.EstimateLabel(), "Est. Time :");
    EXPECT_EQ(model.ElapsedLabel(), "Elapsed  :");
    EXPECT_EQ(model.RateLabel(), "Transfer Rate :");
    EXPECT_EQ(model.SizeLabel(), "File Size :");
    EXPECT_EQ(model.CancelText(), "Cancel");
    EXPECT_EQ(model.Size(), "0K");
    EXPECT_EQ(model.Rate(), "0K");
    EXPECT_EQ(model.Elapsed(), "  0Min  0Sec");
    EXPECT_EQ(model.Estimate(), "  0Min  0Sec");
    EXPECT_EQ(model.Percentage(), "0%");
    EXPECT_EQ(model.Position(), 0);
}

// Minutes and seconds at their carries; the estimate at one tenth of a
// percent done (the whole time in seconds is d / 1) and just below it
// (d / 10).
TEST(TransferProgressModel, TimesAtTheirBoundaries) {
    // Elapsed is whole seconds, truncated so 999 ms is 0 s, split into minutes and seconds with
    // minutes right-aligned to three characters; from 100 minutes the field fills all three. With
    // no total the estimate equals the elapsed time. At 1000 of 1000000 bytes with 90000 ms
    // elapsed, the estimate is 90000 s, which is 1500 minutes; at 999 bytes it is a tenth of that,
    // 150 minutes.
    const struct {
        std::uint32_t elapsedMs;
        std::uint32_t totalBytes;
        std::uint32_t doneBytes;
        const char* elapsed;
        const char* estimate;
    } cases[] = {
        {999, 0, 0, "  0Min  0Sec", "  0Min  0Sec"},
        {59999, 0, 0, "  0Min 59Sec", "  0Min 59Sec"},
        {60000, 0, 0, "  1Min  0Sec", "  1Min  0Sec"},
        {5999999, 0, 0, " 99Min 59Sec", " 99Min 59Sec"},
        {6000000, 0, 0, "100Min  0Sec", "100Min  0Sec"},
        {90000, 1000000, 1000, "  1Min 30Sec", "1500Min  0Sec"},
        {90000, 1000000, 999, "  1Min 30Sec", "150Min  0Sec"},
    };
    TransferProgressModel model;
    for (const auto& c : cases) {
        model.Update(c.elapsedMs, c.totalBytes, c.doneBytes);
        EXPECT_EQ(model.Elapsed(), c.elapsed) << c.elapsedMs << " ms";
        EXPECT_EQ(model.Estimate(), c.estimate) << c.elapsedMs << " ms, " << c.doneBytes << " of " << c.totalBytes;
    }
}

// A 64 MB job megabyte by megabyte: the percentage only ever grows, through
// the 42 MB where 100 x done leaves 32 bits.
TEST(TransferProgressModel, PercentageNeverFallsBackOnLargeJobs) {
    // kTotal is 67108864 bytes. 100 x done exceeds 4294967295 once done passes 42949672, which the
    // 41 MB step is the first to do, so the loop crosses that point.
    constexpr std::uint32_t kMegabyte = 1u << 20;
    constexpr std::uint32_t kTotal = 64 * kMegabyte;
    TransferProgressModel model;
    int previous = 0;
    // Sixty-four steps of kMegabyte land exactly on kTotal, so the last iteration has done equal
    // to the total.
    for (std::uint32_t done = 0; done <= kTotal; done += kMegabyte) {
        model.Update(1000, kTotal, done);
        EXPECT_GE(model.Position(), previous) << done / kMegabyte << " MB";
        // The percentage text must always be the position followed by '%', so the text and the bar
        // never disagree.
        EXPECT_EQ(model.Percentage(), std::to_string(model.Position()) + "%");
        previous = model.Position();
        // At 48 of 64 MB the position must be exactly 75. A value that merely keeps rising but is
        // scaled wrongly past the overflow point still fails here.
        if (done == 48 * kMegabyte) {
            EXPECT_EQ(model.Position(), 75);
        }
    }
    // The final step has done equal to total and must end at 100.
    EXPECT_EQ(previous, 100);
}

// The line is the caption, a bracketed bar of the given width, the percentage padded to four
// characters, then each label with its figure, all joined by two spaces. At 50%, a 10-wide bar
// holds five '#' and five spaces. A width of 0 drops the bar and its brackets.
TEST(FormatProgressLine, WholeLine) {
    TransferProgressModel model;
    model.Reset("DownLoad - MsgA001.mxd");
    model.Update(10000, 2048000, 1024000);
    EXPECT_EQ(FormatProgressLine(model, 10),
              "DownLoad - MsgA001.mxd  [#####     ]  50%  File Size : 2,000K  Transfer Rate : 100K"
              "  Elapsed  :   0Min 10Sec  Est. Time :   0Min 20Sec");
    EXPECT_EQ(FormatProgressLine(model, 0),
              "DownLoad - MsgA001.mxd  50%  File Size : 2,000K  Transfer Rate : 100K"
              "  Elapsed  :   0Min 10Sec  Est. Time :   0Min 20Sec");
}

// Bar cells are filled in proportion and rounded down: 999 of 1000 on width 4 gives 3 cells, and
// 500 of 1000 on width 7 gives 3. The percentage keeps four characters, so labels start at the
// same column. A negative width drops the bar as 0 does.
TEST(FormatProgressLine, BarAndPercentageKeepTheirWidth) {
    const struct {
        std::uint32_t totalBytes;
        std::uint32_t doneBytes;
        int barWidth;
        const char* head;  // the line up to the first label
    } cases[] = {
        {0, 0, 4, "x  [    ]   0%"},
        {1000, 999, 4, "x  [### ]  99%"},
        {1000, 1000, 4, "x  [####] 100%"},
        {1000, 500, 7, "x  [###    ]  50%"},
        {1000, 500, -3, "x  50%"},
    };
    for (const auto& c : cases) {
        TransferProgressModel model;
        model.Reset("x");
        model.Update(1000, c.totalBytes, c.doneBytes);
        const std::string line = FormatProgressLine(model, c.barWidth);
        // Only the part before the first label is compared; the rest of the line is checked by
        // WholeLine.
        EXPECT_EQ(line.substr(0, line.find("  File Size")), c.head) << line;
    }
}

// Texts are fixed while the translator is set: it is removed right after Update and before the
// checks, and the translated label and minute unit remain. Removing it also keeps it from
// affecting later tests. An empty string from the translator leaves the English text, as the rate
// label shows.
TEST(TransferProgressModel, LabelsAndTimesComeInTheUsersLanguage) {
    SetTextTranslator([](TextId id, std::string_view) -> std::string {
        // TextId is cast to int so it can be matched against the kStr constants.
        switch (static_cast<int>(id)) {
            case kStrSizeLabel: return "ファイルサイズ :";
            case kStrMinutes: return "%3.1ld分";
            case kStrSeconds: return "%s秒";  // a conversion that does not match stays English
            default: return {};
        }
    });
    TransferProgressModel model;
    // 61000 ms is 1 minute 1 second; the minute goes through the translated format as "  1分", and
    // the seconds keep "Sec".
    model.Update(61000, 1000, 500);
    SetTextTranslator(nullptr);
    EXPECT_EQ(model.SizeLabel(), "ファイルサイズ :");
    EXPECT_EQ(model.RateLabel(), "Transfer Rate :");
    EXPECT_EQ(model.Elapsed(), "  1分  1Sec");
}

}  // namespace
}  // namespace murmex
