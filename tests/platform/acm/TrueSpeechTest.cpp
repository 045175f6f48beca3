// True Speech: the record the driver offers, the frame's bit layout, our
// step-by-step model of the decoder against libavcodec's decoder (the one
// the driver decodes with), and the records and tails a file may bring.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "AcmTestSupport.h"
#include "ByteOrder.h"
#include "TrueSpeechDriver.h"
#include "TrueSpeechFrame.h"
#include "TrueSpeechSynthesis.h"

namespace murmex::acm::test {
namespace {

namespace ts = truespeech;

const WaveFormat kPcm = WaveFormat::Pcm(8000, 16, 1);

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

TEST(TrueSpeechFormat, TableOffersTheRecordTheFilesCarry) {
    const std::vector<std::uint8_t> expected = {
        0x22, 0x00, 0x01, 0x00, 0x40, 0x1F, 0x00, 0x00, 0x2B, 0x04, 0x00, 0x00, 0x20, 0x00, 0x01, 0x00, 0x20, 0x00,
        0x01, 0x00, 0xF0, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
    EXPECT_EQ(TableFormat(0x22, 8000, 1).ToBytes(), expected);
    EXPECT_EQ(TrueSpeechDriver::Format().ToBytes(), expected);
}

// Every one of the 256 bits is a parameter bit, so any 32 bytes read into
// parameters and written back are the same bytes; and the positions code
// names every choice of pulse positions once.
TEST(TrueSpeechFrame, LayoutAndPositionCodesRoundTrip) {
    const auto bytes = RandomBytes(64 * ts::kFrameBytes, 1);
    for (std::size_t at = 0; at < bytes.size(); at += ts::kFrameBytes) {
        const std::span<const std::uint8_t, ts::kFrameBytes> frame(bytes.data() + at, ts::kFrameBytes);
        const auto again = ts::Pack(ts::Unpack(frame));
        ASSERT_TRUE(std::equal(again.begin(), again.end(), frame.begin())) << "frame at " << at;
    }
    for (std::size_t count : {std::size_t{3}, std::size_t{4}}) {
        std::uint32_t expected = 0;
        std::array<int, 4> p{};
        // All choices in rising order, which is also the order of their codes.
        for (p[0] = 0; p[0] < 30; ++p[0])
            for (p[1] = p[0] + 1; p[1] < 30; ++p[1])
                for (p[2] = p[1] + 1; p[2] < 30; ++p[2])
                    // (the fourth loop runs once when only three are chosen)
                    for (p[3] = count == 3 ? 29 : p[2] + 1; p[3] < 30; ++p[3]) {
                        const std::span<const int> chosen(p.data(), count);
                        ASSERT_EQ(ts::PositionsCode(chosen), expected);
                        std::array<int, 4> back{};
                        ASSERT_EQ(ts::PositionsFromCode(expected, count, back), count);
                        ASSERT_TRUE(std::equal(chosen.begin(), chosen.end(), back.begin()));
                        ++expected;
                    }
        EXPECT_EQ(expected, count == 3 ? 4060u : 27405u);
        std::array<int, 4> none{};
        EXPECT_LT(ts::PositionsFromCode(expected, count, none), count) << "a code past the last names fewer";
    }
}

// Our model of the decoder gives libavcodec's samples bit for bit, on
// random frames (most of them overdriven, which exercises every clip and
// wrap) and on frames of all zeros and all ones.
TEST(TrueSpeechSynthesis, ModelDecodesAsLibavcodec) {
    auto coded = RandomBytes(300 * ts::kFrameBytes, 7);
    coded.insert(coded.begin(), 4 * ts::kFrameBytes, 0x00);
    coded.insert(coded.end(), 4 * ts::kFrameBytes, 0xFF);
    MmResult code = ~0u;
    const auto decoded = Samples16(Convert(TrueSpeechDriver::Format(), kPcm, coded, &code));
    ASSERT_EQ(code, MMSYSERR_NOERROR);
    ASSERT_EQ(decoded.size(), coded.size() / ts::kFrameBytes * ts::kFrameSamples);

    ts::Synthesis model;
    std::array<std::int16_t, ts::kFrameSamples> samples;
    for (std::size_t f = 0; f < coded.size() / ts::kFrameBytes; ++f) {
        const std::span<const std::uint8_t, ts::kFrameBytes> frame(coded.data() + f * ts::kFrameBytes, ts::kFrameBytes);
        model.DecodeFrame(ts::Unpack(frame), samples);
        ASSERT_TRUE(std::equal(samples.begin(), samples.end(), decoded.begin() + static_cast<std::ptrdiff_t>(f * ts::kFrameSamples)))
            << "frame " << f;
    }
}

// Records a file may carry: the driver takes the format's record (with or
// without the zeros after the samples field) and refuses one whose block
// align or extra bytes do not describe 240-sample frames of 32 bytes.
TEST(TrueSpeechFormat, RecordsTakenAndRefused) {
    struct Case {
        const char* name;
        void (*change)(WaveFormat&);
        MmResult expected;
    };
    const Case cases[] = {
        {"as written", [](WaveFormat&) {}, MMSYSERR_NOERROR},
        {"only revision and samples", [](WaveFormat& f) { f.extra.resize(4); }, MMSYSERR_NOERROR},
        {"bytes per second 1066", [](WaveFormat& f) { f.avgBytesPerSec = 1066; }, MMSYSERR_NOERROR},
        {"block align 33", [](WaveFormat& f) { f.blockAlign = 33; }, ACMERR_NOTPOSSIBLE},
        {"no extra bytes", [](WaveFormat& f) { f.extra.clear(); }, ACMERR_NOTPOSSIBLE},
        {"samples field cut", [](WaveFormat& f) { f.extra.resize(3); }, ACMERR_NOTPOSSIBLE},
        {"480 samples a block", [](WaveFormat& f) { WriteLE16(f.extra, 2, 480); }, ACMERR_NOTPOSSIBLE},
        {"stereo", [](WaveFormat& f) { f.channels = 2; }, ACMERR_NOTPOSSIBLE},
        {"11025 Hz", [](WaveFormat& f) { f.samplesPerSec = 11025; }, ACMERR_NOTPOSSIBLE},
    };
    const auto coded = RandomBytes(4 * ts::kFrameBytes, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveFormat record = TrueSpeechDriver::Format();
        c.change(record);
        MmResult code = ~0u;
        const auto pcm = Convert(record, kPcm, coded, &code);
        EXPECT_EQ(code, c.expected);
        if (c.expected == MMSYSERR_NOERROR) {
            EXPECT_EQ(pcm.size(), 4 * ts::kFrameSamples * 2);
        }
    }
}

// A sound that stops inside a frame: the whole frames decode as before and
// the piece is left unused, since part of a frame holds no subframe.
TEST(TrueSpeechDecode, PieceOfALastFrameIsLeft) {
    const auto coded = RandomBytes(3 * ts::kFrameBytes, 5);
    const auto whole = Convert(TrueSpeechDriver::Format(), kPcm, coded);
    ASSERT_EQ(whole.size(), 3 * ts::kFrameSamples * 2);
    for (std::size_t tail : {std::size_t{1}, std::size_t{16}, std::size_t{31}}) {
        SCOPED_TRACE(tail);
        const std::vector<std::uint8_t> cut(coded.begin(), coded.begin() + static_cast<std::ptrdiff_t>(2 * ts::kFrameBytes + tail));
        StreamHandle s = 0;
        ASSERT_EQ(acmStreamOpen(s, 0, TrueSpeechDriver::Format(), kPcm), MMSYSERR_NOERROR);
        std::vector<std::uint8_t> out(whole.size());
        StreamHeader h{cut, 0, out, 0};
        ASSERT_EQ(acmStreamPrepareHeader(s, h), MMSYSERR_NOERROR);
        ASSERT_EQ(acmStreamConvert(s, h), MMSYSERR_NOERROR);
        EXPECT_EQ(acmStreamUnprepareHeader(s, h), MMSYSERR_NOERROR);
        EXPECT_EQ(acmStreamClose(s), MMSYSERR_NOERROR);
        EXPECT_EQ(h.sourceUsed, 2 * ts::kFrameBytes);
        ASSERT_EQ(h.destinationUsed, 2 * ts::kFrameSamples * 2);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + h.destinationUsed, whole.begin()));
    }
}

}  // namespace
}  // namespace murmex::acm::test
