// The recorder's raw frame stream through the library's exports: decoding
// through the frame decoder library (its lengths, its results, the record it
// fills, no gain), the length walks, and a missing decoder library.
#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "BuiltProgramDir.h"
#include "CodecLibrary.h"
#include "VexTestFiles.h"

namespace murmex::test {
namespace {

constexpr std::uint32_t kBlock = 320;

// The decoder library is looked for in the program folder.
class VexFrameStream : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("MURMEX_PROGRAM_DIR", BuiltProgramDir().c_str(), 1); }
    void TearDown() override { ::unsetenv("MURMEX_PROGRAM_DIR"); }
};

Bytes LpFrame() { return Bytes(11, 0x11); }  // class 000

Bytes Join(const std::vector<Bytes>& parts) {
    Bytes b;
    for (const Bytes& p : parts) Append(b, p);
    return b;
}

TEST_F(VexFrameStream, DecodesWholeBlocksWithinTheRoom) {
    struct Case {
        const char* name;
        Bytes raw;
        std::uint32_t capacity, length;
        std::int32_t result;
    };
    const Bytes lp = LpFrame();
    const Case cases[] = {
        {"oneSilentFrame", {0xE0, 0x00}, 4 * kBlock, kBlock, 0},
        {"longestRun", {0xFF, 0xFF}, 752 * kBlock, 752 * kBlock, 0},
        {"runCutByTheRoom", {0xFF, 0xFF}, 1000, 3 * kBlock, 0},
        {"roomForOneOfTwo", Join({lp, lp}), kBlock + 100, kBlock, 1},
        {"roomForNone", lp, kBlock - 1, 0, 1},
        {"everyClass", Join({lp, Bytes(18, 0x40), Bytes(24, 0x80), Bytes(4, 0xC0), {0xE0, 0x01}}), 100 * kBlock,
         6 * kBlock, 0},
        {"lastFrameCut", Join({lp, Bytes(5, 0x80)}), 10 * kBlock, 2 * kBlock, 2},
        {"runCutAfterItsFirstByte", {0xE1}, 100 * kBlock, 17 * kBlock, 2},
        {"nothing", {}, kBlock, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The decoder reads the input from its own allocation, so a read
        // past it is caught under the address sanitizer.
        const auto raw = std::make_unique<std::uint8_t[]>(c.raw.size());
        std::copy(c.raw.begin(), c.raw.end(), raw.get());
        Bytes pcm(c.capacity + 8, 0xAB);
        Bytes record(20, 0xCC);
        std::uint32_t length = 0xDEAD;
        EXPECT_EQ(convertDSP_RAW_to_PCM(raw.get(), static_cast<std::uint32_t>(c.raw.size()), AsRecord(record),
                                        pcm.data(), c.capacity, &length),
                  c.result);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(std::count(pcm.begin() + length, pcm.end(), 0xAB), static_cast<std::ptrdiff_t>(pcm.size() - length));
        // 16-bit mono at 7200 Hz with an extra size of 2, its two extra bytes untouched.
        EXPECT_EQ(record, Join({Record(1, 1, 7200, 14400, 2, 16, {0xCC, 0xCC})}));
    }
}

// Speech frames of the codec for a tone, which it takes divided by 4.
Bytes SpeechFrames(const Bytes& tone) {
    CodecLibrary codec;
    EXPECT_TRUE(codec.Loaded());
    if (!codec.Loaded()) return {};
    const std::vector<double> samples = Samples16(tone);
    Bytes raw;
    for (std::size_t block = 0; block + 160 <= samples.size(); block += 160) {
        std::array<std::int16_t, 160> in;
        for (std::size_t i = 0; i < 160; ++i) in[i] = static_cast<std::int16_t>(samples[block + i] / 4);
        std::array<std::uint8_t, 24> frame;
        const int n = codec.Encode(in, frame, kModeSp);
        EXPECT_GT(n, 0);
        raw.insert(raw.end(), frame.begin(), frame.begin() + std::max(n, 0));
    }
    return raw;
}

Bytes Decode(const Bytes& raw, std::uint32_t capacity) {
    Bytes pcm(capacity);
    std::uint32_t length = 0;
    EXPECT_EQ(convertDSP_RAW_to_PCM(raw.data(), static_cast<std::uint32_t>(raw.size()), nullptr, pcm.data(), capacity,
                                    &length),
              0);
    pcm.resize(length);
    return pcm;
}

TEST_F(VexFrameStream, SamplesComeAsTheCodecGivesThem) {
    const Bytes tone = Tone16(7200, 160 * 50);
    const Bytes pcm = Decode(SpeechFrames(tone), 50 * kBlock);
    ASSERT_EQ(pcm.size(), 50 * kBlock);
    // Back at the level the codec was given, a quarter of the tone's.
    EXPECT_NEAR(RmsDbfs(pcm), RmsDbfs(tone) - 12.04, 3.0);
}

// The decoder keeps one state per process: calls from several threads take
// turns and each gets the sound a call on its own gets.
TEST_F(VexFrameStream, CallsFromThreadsTakeTurns) {
    const Bytes raw = SpeechFrames(Tone16(7200, 160 * 100));
    const Bytes alone = Decode(raw, 100 * kBlock);
    std::vector<std::thread> threads;
    std::atomic<int> differing = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                if (Decode(raw, 100 * kBlock) != alone) ++differing;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(differing, 0);
}

TEST_F(VexFrameStream, WithoutTheDecoderLibraryNothingIsDecoded) {
    ScratchDir empty;
    ::setenv("MURMEX_PROGRAM_DIR", (empty / "").c_str(), 1);
    const Bytes raw = {0xE0, 0x00};
    Bytes pcm(kBlock, 0xAB);
    std::uint32_t length = 0xDEAD;
    EXPECT_EQ(convertDSP_RAW_to_PCM(raw.data(), 2, nullptr, pcm.data(), kBlock, &length), 2);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(pcm, Bytes(kBlock, 0xAB));
}

TEST_F(VexFrameStream, LengthWalks) {
    const Bytes lp = LpFrame();
    const Bytes stream = Join({lp, {0xE0, 0x00}, {0xFF, 0xFF}, lp});  // 1 + 1 + 752 + 1 blocks
    std::uint32_t length = 0;
    EXPECT_EQ(convertDSP_RAW_to_PCM_Size(stream.data(), static_cast<std::uint32_t>(stream.size()), &length), 0);
    EXPECT_EQ(length, 755 * kBlock);
    EXPECT_EQ(convertDSP_RAW_to_PCM_Size(lp.data(), 5, &length), 0);  // a cut frame still counts
    EXPECT_EQ(length, kBlock);

    struct Case {
        std::uint32_t wanted, covered;
        std::int32_t overshoot;
    };
    const Case cases[] = {
        {0, 0, 0},
        {kBlock, 11, 0},
        {kBlock + 1, 13, static_cast<std::int32_t>(kBlock - 1)},
        {3 * kBlock, 15, static_cast<std::int32_t>(751 * kBlock)},  // reached inside the long run
        {755 * kBlock, 26, 0},
        {800 * kBlock, 26, -45 * static_cast<std::int32_t>(kBlock)},  // the stream runs out first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        std::uint32_t covered = 0xDEAD;
        EXPECT_EQ(convertPCM_Size_to_DSP_RAW(stream.data(), static_cast<std::uint32_t>(stream.size()), c.wanted, &covered),
                  c.overshoot);
        EXPECT_EQ(covered, c.covered);
    }
    // A run cut after its first byte is walked no further than the data.
    const Bytes cutRun = {0xE1};
    std::uint32_t covered = 0;
    EXPECT_EQ(convertPCM_Size_to_DSP_RAW(cutRun.data(), 1, kBlock, &covered), static_cast<std::int32_t>(16 * kBlock));
    EXPECT_EQ(covered, 1u);
}

}  // namespace
}  // namespace murmex::test
