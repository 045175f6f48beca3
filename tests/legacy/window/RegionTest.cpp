/*
 * Checks how the library turns a keyed picture into a window region, handed to the host as one
 * list of rectangles, one per run of non-key pixels in a row. MakeRng compares a bitmap's own bits
 * with a given key colour. MakeRngPixel and MakeIconRngPixel take the key from a point of a
 * separate device-context picture. The fixture installs a WindowHost as the library's host before
 * each test and removes it after, so every region given lands in host_.regions. A refused input
 * returns 0 just as success does, and only the missing region tells them apart.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WindowHost.h"
#include "vexdll.h"

// Lets EXPECT_EQ compare rectangle lists field by field; PrintTo makes a failing comparison print
// each rectangle as (left,top)-(right,bottom).
bool operator==(const VexRect& a, const VexRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
void PrintTo(const VexRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

using murmex::test::WindowHost;
using Rects = std::vector<VexRect>;

// A made-up handle: the tests only compare it with the window the host records, so it need not
// name a real window.
VexWindow const kWindow = reinterpret_cast<VexWindow>(std::uintptr_t{0x5000});

// A picture whose bytes are exactly its rows, so that a read past them is
// caught by the address checker.
struct Picture {
    std::vector<std::uint8_t> bytes;
    BITMAP record{};
    Picture(std::int32_t width, std::int32_t height, std::uint16_t bits, std::int32_t widthBytes,
            std::vector<std::uint8_t> rows)
        : bytes(std::move(rows)) {
        // The record's bits point into this object's own vector, so they are valid only while this
        // Picture lives; an empty row list gives a null pointer, which the refusal tests use as a
        // bitmap without bits. Fields are type 0, width, height, bytes a row, one plane, bits a
        // pixel.
        record = {0, width, height, widthBytes, 1, bits, bytes.empty() ? nullptr : bytes.data()};
    }
};

class RegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ops_ = host_.Ops();
        ASSERT_EQ(vex_SetHost(&ops_), 0);
    }
    void TearDown() override { vex_SetHost(nullptr); }
    // The one region given, or a failure when none or several were.
    Rects Given() {
        EXPECT_EQ(host_.regions.size(), 1u);
        // Returning early keeps regions[0] from being read when no region was given.
        if (host_.regions.size() != 1) return {};
        EXPECT_EQ(host_.regions[0].window, kWindow);
        return host_.regions[0].rects;
    }
    WindowHost host_;
    VexHostOps ops_{};
};

constexpr std::uint8_t K = 0x77;  // the key in 8-bit pictures

TEST_F(RegionTest, BitmapBitsGiveOneRectanglePerRunPerRow) {
    // 15 twips a pixel; a window 10 x 8 pixels puts a 4 x 2 bitmap at (3, 3).
    const Picture eightBit(4, 2, 8, 4, {K, 1, 1, K, 1, K, 1, 1});
    const Picture sixteenBit(3, 1, 16, 6, {0x34, 0x12, 0x35, 0x12, 0x34, 0x12});
    // Three bytes a pixel, low byte first: {1, 2, 3} equals the key 0x030201 and {1, 2, 4} does
    // not, so row 0's run ends at the row's last pixel.
    const Picture twentyFourBit(2, 2, 24, 6, {1, 2, 3, 1, 2, 4, 1, 2, 4, 1, 2, 3});
    // Both pixels equal the key 0x80000000, so the region has no rectangles but is still given.
    const Picture thirtyTwoBit(2, 1, 32, 8, {0, 0, 0, 0x80, 0, 0, 0, 0x80});
    struct Case {
        const char* name;
        const Picture& picture;
        std::uint32_t a, b, c, d, key;
        Rects rects;
    };
    // In the 8-bit case 150 / 15 and 120 / 15 give a 10 x 8 window, so the 4 x 2 bitmap sits at
    // ((10 - 4) >> 1, (8 - 2) >> 1) = (3, 3); row 0 is K 1 1 K, whose run at x 1 to 2 becomes (4,
    // 3)-(6, 4), and row 1 is 1 K 1 1, which gives two runs.
    const Case cases[] = {
        {"8-bit", eightBit, 15, 15, 150, 120, K, {{4, 3, 6, 4}, {3, 4, 4, 5}, {5, 4, 7, 5}}},
        {"16-bit", sixteenBit, 1, 1, 3, 1, 0x1234, {{1, 0, 2, 1}}},
        {"24-bit, runs close at the row's end", twentyFourBit, 1, 1, 2, 2, 0x030201, {{1, 0, 2, 1}, {0, 1, 1, 2}}},
        {"32-bit", thirtyTwoBit, 1, 1, 2, 1, 0x80000000, {}},
        // c / a below W: the shift rounds down, (2 - 5) >> 1 = -2.
        {"left of the window", Picture(5, 1, 8, 5, {1, 1, 1, 1, 1}), 1, 1, 2, 1, K, {{-2, 2, 3, 3}}},
        // Unsigned divisions: 0xFFFFFFF0 / 16 = 0x0FFFFFFF.
        {"unsigned", Picture(1, 1, 8, 1, {1}), 16, 16, 0xFFFFFFF0u, 0xFFFFFFF0u, K,
         {{134217727, 134217727, 134217728, 134217728}}},
        // Rows padded to 4 bytes are still read as W pixels a row.
        {"padding not skipped", Picture(3, 2, 8, 4, {K, K, K, 1, K, K, K, K}), 1, 1, 3, 2, K, {{0, 1, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round so Given sees only this call's region.
        host_.regions.clear();
        EXPECT_EQ(MakeRng(kWindow, nullptr, &c.picture.record, c.a, c.b, c.c, c.d, c.key), 0);
        EXPECT_EQ(Given(), c.rects);
    }
}

TEST_F(RegionTest, DeviceContextColoursWithTheKeyTakenAtAPoint) {
    // The device context's rows are padded to 4 bytes; the bitmap only lends its size.
    const Picture dc(3, 2, 8, 4, {K, 5, 5, 0, 0, K, K, 0});
    const Picture bitmap3x2(3, 2, 8, 0, {});
    const Picture bitmap4x3(4, 3, 8, 0, {});
    // One bit a pixel, most significant bit first: the ten pixels read 1 0 1 1 0 0 0 0 0 1, and
    // with the key 0 taken at (1, 0) the runs are x 0, x 2 to 3 and x 9.
    const Picture oneBit(10, 1, 1, 2, {0b10110000, 0b01000000});
    const Picture bitmap10x1(10, 1, 1, 0, {});
    struct Case {
        const char* name;
        const Picture& dc;
        const Picture& bitmap;
        std::int32_t x, y;
        Rects rects;
    };
    // With the key K at (0, 0), row 0 (K 5 5) leaves a run from x 1 to 3, and row 1 (0 K K, read
    // after row 0's padding byte) leaves only x 0.
    const Case cases[] = {
        {"key at (0, 0)", dc, bitmap3x2, 0, 0, {{1, 0, 3, 1}, {0, 1, 1, 2}}},
        {"key at (0, 1)", dc, bitmap3x2, 0, 1, {{0, 0, 3, 1}, {1, 1, 3, 2}}},
        // Outside the device context there is no colour, which no pixel has.
        {"bitmap larger than the picture", dc, bitmap4x3, 1, 1,
         {{1, 0, 4, 1}, {0, 1, 1, 2}, {3, 1, 4, 2}, {0, 2, 4, 3}}},
        {"key outside the picture", dc, bitmap4x3, -1, 0, {{0, 0, 3, 1}, {0, 1, 3, 2}}},
        {"one bit a pixel", oneBit, bitmap10x1, 1, 0, {{0, 0, 1, 1}, {2, 0, 4, 1}, {9, 0, 10, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.regions.clear();
        // a = b = 1 and the window just the bitmap's size: no offset.
        const auto w = static_cast<std::uint32_t>(c.bitmap.record.bmWidth);
        const auto h = static_cast<std::uint32_t>(c.bitmap.record.bmHeight);
        // When the key is taken at (-1, 0), outside the device context, the pixels outside it
        // match that key, so the 4 x 3 window's last column and last row drop out.
        EXPECT_EQ(MakeRngPixel(kWindow, &c.dc.record, &c.bitmap.record, 1, 1, w, h, c.x, c.y), 0);
        EXPECT_EQ(Given(), c.rects);
    }
}

TEST_F(RegionTest, IconsAreCentredOnePixelHigher) {
    const Picture dc(2, 2, 8, 2, {K, 1, 1, 1});
    struct Case {
        std::int32_t width, height;
        VexRect first;
    };
    const Case cases[] = {
        {10, 9, {1 + 4, 0 + 2, 2 + 4, 1 + 2}},  // dx (10 - 2) >> 1, dy ((9 - 2) >> 1) - 1
        {1, 1, {1 - 1, 0 - 2, 2 - 1, 1 - 2}},   // (1 - 2) >> 1 = -1, ((1 - 2) >> 1) - 1 = -2
    };
    for (const Case& c : cases) {
        host_.regions.clear();
        // The same picture serves as device context and bitmap; its row 0 (K 1) gives the first
        // rectangle (1, 0)-(2, 1) before the offset, and row 1 (1 1) the second.
        EXPECT_EQ(MakeIconRngPixel(kWindow, &dc.record, &dc.record, c.width, c.height, 0, 0), 0);
        const Rects rects = Given();
        ASSERT_EQ(rects.size(), 2u);
        EXPECT_EQ(rects[0], c.first);
    }
}

// Every refusal returns 0 and gives no region, which the check after both loops proves for all of
// them at once.
TEST_F(RegionTest, NothingIsGivenForWhatCannotBeWorkedOut) {
    const Picture good(2, 1, 8, 2, {1, K});
    const Picture empty(0, 1, 8, 0, {});
    const Picture flat(2, 0, 8, 2, {});
    const Picture fourBit(2, 1, 4, 1, {0x12});
    // Rows of 3 bytes cannot hold 4 one-byte pixels.
    const Picture narrowRows(4, 1, 8, 3, {1, 1, 1});
    const Picture noBits(2, 1, 8, 2, {});
    const Picture deepPixels(1, 1, 48, 6, {1, 2, 3, 4, 5, 6});
    const Picture negative(-2, 1, 8, 2, {1, K});
    // 4097 x 4096 is 16,781,312 pixels, just over 16,777,216.
    const Picture huge(4097, 4096, 8, 4097, std::vector<std::uint8_t>(4097 * 4096, K));

    struct BitsCase {
        const char* name;
        const BITMAP* bitmap;
        std::uint32_t a, b;
    };
    const BitsCase bitsCases[] = {
        {"a is 0", &good.record, 0, 1},        {"b is 0", &good.record, 1, 0},
        {"width 0", &empty.record, 1, 1},      {"height 0", &flat.record, 1, 1},
        {"4 bits", &fourBit.record, 1, 1},     {"rows too short", &narrowRows.record, 1, 1},
        {"no bits", &noBits.record, 1, 1},     {"48 bits", &deepPixels.record, 1, 1},
        {"negative width", &negative.record, 1, 1}, {"no bitmap", nullptr, 1, 1},
        {"beyond 16M pixels", &huge.record, 1, 1},
    };
    for (const BitsCase& c : bitsCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakeRng(kWindow, nullptr, c.bitmap, c.a, c.b, 100, 100, K), 0);
    }

    const Picture twelveBit(2, 1, 12, 4, {1, 2, 3, 4});
    struct PixelCase {
        const char* name;
        const BITMAP* dc;
        const BITMAP* bitmap;
        std::uint32_t a, b;
    };
    const PixelCase pixelCases[] = {
        {"a is 0", &good.record, &good.record, 0, 1},
        {"b is 0", &good.record, &good.record, 1, 0},
        {"width 0", &good.record, &empty.record, 1, 1},
        {"height 0", &good.record, &flat.record, 1, 1},
        {"device context rows too short", &narrowRows.record, &good.record, 1, 1},
        {"12 bits", &twelveBit.record, &good.record, 1, 1},
        {"no device context", nullptr, &good.record, 1, 1},
        {"no bitmap", &good.record, nullptr, 1, 1},
    };
    for (const PixelCase& c : pixelCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakeRngPixel(kWindow, c.dc, c.bitmap, c.a, c.b, 100, 100, 0, 0), 0);
        // The icon variant has no divisors: only its other refusals count.
        if (c.a != 0 && c.b != 0) {
            EXPECT_EQ(MakeIconRngPixel(kWindow, c.dc, c.bitmap, 10, 10, 0, 0), 0);
        }
    }
    // Regions are not cleared between the refused cases, so a single stray region from any of them
    // fails here.
    EXPECT_TRUE(host_.regions.empty());

    // All key: an empty region is still given.
    const Picture allKey(2, 1, 8, 2, {K, K});
    // An all-key bitmap passes every check, so unlike the refusals it still gives a region, one
    // with no rectangles.
    EXPECT_EQ(MakeRng(kWindow, nullptr, &allKey.record, 1, 1, 2, 1, K), 0);
    EXPECT_EQ(Given(), Rects{});
}

}  // namespace
