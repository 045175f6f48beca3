/*
 * Tests the library's window subclassing. MySetWindowLong puts MyWindowLongProc in place of a
 * window's procedure through the host and keeps the old one in a table of at most 20 entries.
 * MyWindowLongProc forwards messages to that old procedure, and MyReSetWindowLong gives it back
 * and drops the entry. The host's procedure map holds Original for 21 windows, so each swap has a
 * previous procedure to return.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WindowHost.h"
#include "vexdll.h"

namespace {

using murmex::test::WindowHost;

VexWindow Window(int n) { return reinterpret_cast<VexWindow>(static_cast<std::uintptr_t>(0x1000 + n)); }

// The window's own procedure: answers lParam and keeps the wParam it got.
std::uintptr_t lastWParam = 0;
int originalCalls = 0;
// Returns lParam so a test can tell an answer came from the old procedure, and see how the library
// changes it for NCHITTEST.
intptr_t Original(VexWindow, uint32_t, uintptr_t wParam, intptr_t lParam) {
    lastWParam = wParam;
    ++originalCalls;
    return lParam;
}

class SubclassTest : public ::testing::Test {
protected:
    void SetUp() override {
        ops_ = host_.Ops();
        ASSERT_EQ(vex_SetHost(&ops_), 0);
        for (int i = 0; i < 21; ++i) host_.procedures[Window(i)] = Original;
        originalCalls = 0;
    }
    void TearDown() override {
        // Every window is reset so the next test starts with an empty table, which the counts from
        // 1 in each test rely on.
        for (int i = 0; i < 21; ++i) MyReSetWindowLong(Window(i));
        vex_SetHost(nullptr);
    }
    WindowHost host_;
    VexHostOps ops_{};
};

TEST_F(SubclassTest, TheTableHoldsTwentyWindows) {
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(MySetWindowLong(Window(i)), i + 1);
        EXPECT_EQ(host_.procedures[Window(i)], MyWindowLongProc);
    }
    // With 20 entries the table is full: the count stays 20, the host's procedure is left alone,
    // and the procedure answers 0 for the window without calling Original.
    EXPECT_EQ(MySetWindowLong(Window(20)), 20) << "a 21st window";
    EXPECT_EQ(host_.procedures[Window(20)], Original) << "nothing installed on the 21st";
    EXPECT_EQ(MyWindowLongProc(Window(20), VEX_WM_NCHITTEST, 0, VEX_HTCAPTION), 0);
    EXPECT_EQ(originalCalls, 0);
}

TEST_F(SubclassTest, TheProcedurePassesAnswersOnAndTurnsCaptionHitsIntoClientHits) {
    ASSERT_EQ(MySetWindowLong(Window(0)), 1);
    struct Case {
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t answer, expected;
        std::uintptr_t passedWParam;
    };
    const Case cases[] = {
        {VEX_WM_NCHITTEST, 0, VEX_HTCAPTION, VEX_HTCLIENT, 0},
        {VEX_WM_NCHITTEST, 0, VEX_HTCLIENT, VEX_HTCLIENT, 0},
        {VEX_WM_NCHITTEST, 0, 12, 12, 0},
        {0x0200, 0, VEX_HTCAPTION, VEX_HTCAPTION, 0},  // a 2 to another message stays 2
        {0x0200, 0x12345678, -7, -7, 0x5678},           // only the low 16 bits of wParam go on
        {0x0111, 0xFFFF, 0, 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(MyWindowLongProc(Window(0), c.message, c.wParam, c.answer), c.expected);
        EXPECT_EQ(lastWParam, c.passedWParam);
    }
    EXPECT_EQ(MyWindowLongProc(Window(1), 0x0200, 0, 5), 0) << "a window not in the table";
}

TEST_F(SubclassTest, ResetGivesTheProcedureBackAndMovesLaterEntriesDown) {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(MySetWindowLong(Window(i)), i + 1);
    // Removing the fourth of 20 entries leaves 19; removing it again finds nothing and still
    // reports 19.
    EXPECT_EQ(MyReSetWindowLong(Window(3)), 19);
    EXPECT_EQ(host_.procedures[Window(3)], Original);
    EXPECT_EQ(MyWindowLongProc(Window(3), 0x0200, 0, 5), 0);
    EXPECT_EQ(MyReSetWindowLong(Window(3)), 19) << "a window not in the table";
    // The later entries still answer, and the freed place takes a new window.
    for (int i = 4; i < 20; ++i) EXPECT_EQ(MyWindowLongProc(Window(i), 0x0200, 0, 100 + i), 100 + i);
    EXPECT_EQ(MySetWindowLong(Window(20)), 20);
    EXPECT_EQ(MyWindowLongProc(Window(20), VEX_WM_NCHITTEST, 0, VEX_HTCAPTION), VEX_HTCLIENT);
    // Removing Window(19) moves the entries after it, here Window(20), down a place, and that
    // entry must still answer.
    EXPECT_EQ(MyReSetWindowLong(Window(19)), 19);
    EXPECT_EQ(MyWindowLongProc(Window(20), 0x0200, 0, 3), 3) << "the last entry moved down";
}

TEST_F(SubclassTest, AWindowSubclassedTwiceKeepsOneEntry) {
    EXPECT_EQ(MySetWindowLong(Window(0)), 1);
    // A second call for the same window finds its entry and adds none, so one reset empties the
    // table.
    EXPECT_EQ(MySetWindowLong(Window(0)), 1);
    EXPECT_EQ(MyWindowLongProc(Window(0), 0x0200, 0, 9), 9);
    EXPECT_EQ(MyReSetWindowLong(Window(0)), 0);
    EXPECT_EQ(host_.procedures[Window(0)], Original);
}

TEST(HeadlessSubclassTest, KeepsATableOfItsOwn) {
    // Without a host no previous procedure is kept, yet the table still counts the window; the
    // reset here empties it again, as this test has no TearDown.
    vex_SetHost(nullptr);
    VexWindow window = Window(50);
    EXPECT_EQ(MySetWindowLong(window), 1);
    // No earlier procedure: every message gets 0.
    EXPECT_EQ(MyWindowLongProc(window, VEX_WM_NCHITTEST, 0, VEX_HTCAPTION), 0);
    EXPECT_EQ(MyReSetWindowLong(window), 0);
}

}  // namespace
