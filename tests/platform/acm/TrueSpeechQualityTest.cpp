// Our True Speech encoder on speech, decoded by libavcodec's decoder: how
// well the spectral envelope survives, beside GSM 6.10 on the same voices in
// the same run; and sounds that push an encoder's filters to their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <vector>

#include "AcmTestSupport.h"
#include "ErasedRun.h"
#include "GsmDriver.h"
#include "ShapedHiss.h"
#include "SpeechMetrics.h"
#include "TrueSpeechDriver.h"

namespace murmex::acm::test {
namespace {

using codec::test::BestLag;
using codec::test::CompareSpectra;
using codec::test::LagOf;
using codec::test::SpectralMatch;

const WaveFormat kPcm = WaveFormat::Pcm(8000, 16, 1);

std::vector<std::int16_t> RoundTrip(const WaveFormat& coded, const std::vector<std::int16_t>& speech) {
    MmResult code = ~0u;
    const auto bytes = Convert(kPcm, coded, Bytes16(speech), &code);
    EXPECT_EQ(code, MMSYSERR_NOERROR);
    const auto pcm = Convert(coded, kPcm, bytes, &code);
    EXPECT_EQ(code, MMSYSERR_NOERROR);
    return Samples16(pcm);
}

SpectralMatch Measure(const std::vector<std::int16_t>& speech, const std::vector<std::int16_t>& decoded) {
    return CompareSpectra(speech, decoded, BestLag(speech, decoded, 400, LagOf::Envelope));
}

std::vector<std::int16_t> FixtureVoice() {
    unsigned rate = 0;
    const auto speech = codec::test::ReadMonoWav(MURMEX_FIXTURE_DIR "/speech-7221.wav", &rate);
    EXPECT_EQ(rate, 7221u);
    return Samples16(Convert(WaveFormat::Pcm(rate, 16, 1), kPcm, Bytes16(speech)));
}

struct Voice {
    const char* name;
    std::vector<std::int16_t> (*make)();
    // Floors a little below what the encoder reaches (GSM 6.10 reaches
    // about the same correlation, at 13 kbit/s against our 8.5).
    double minCorrelation;
    double maxDistanceDb;
};

class TrueSpeechQuality : public ::testing::TestWithParam<Voice> {};

TEST_P(TrueSpeechQuality, EnvelopeAtLeastAsGsm) {
    // GSM 6.10 spends 13 kbit/s where we spend 8.5; its envelope is the bar,
    // less a little for the measure's spread.
    constexpr double kCorrelationMargin = 0.02;
    constexpr double kDistanceMarginDb = 0.5;
    const Voice& v = GetParam();
    const auto speech = v.make();
    ASSERT_GT(speech.size(), 8000u);
    const SpectralMatch ours = Measure(speech, RoundTrip(TrueSpeechDriver::Format(), speech));
    const SpectralMatch gsm = Measure(speech, RoundTrip(GsmDriver::Format(), speech));
    std::printf("[ acm ] %s: True Speech envelope correlation %.3f, distance %.2f dB; GSM 6.10 %.3f, %.2f dB (%zu frames)\n",
                v.name, ours.envelopeCorrelation, ours.logSpectralDistanceDb, gsm.envelopeCorrelation,
                gsm.logSpectralDistanceDb, ours.frames);
    ASSERT_GT(ours.frames, 20u);
    EXPECT_GE(ours.envelopeCorrelation, v.minCorrelation);
    EXPECT_LE(ours.logSpectralDistanceDb, v.maxDistanceDb);
    EXPECT_GE(ours.envelopeCorrelation, gsm.envelopeCorrelation - kCorrelationMargin);
    EXPECT_LE(ours.logSpectralDistanceDb, gsm.logSpectralDistanceDb + kDistanceMarginDb);
}

INSTANTIATE_TEST_SUITE_P(Voices, TrueSpeechQuality,
                         ::testing::Values(Voice{"fixture", FixtureVoice, 0.905, 6.9},
                                           Voice{"synthetic", [] { return SpeechLike(8000, 4.0, 1); }, 0.95, 10.6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sounds at an encoder's edges: each encodes to whole frames (the last one
// filled with silence), decodes without a sample stuck at the rails for
// long, and comes out no louder than it went in (silence stays silent) and
// not much quieter. The high pass takes DC away entirely; a clip as short
// as a frame, and lone clicks, lose some level to the filters' start.
TEST(TrueSpeechEdges, HardSoundsStayBounded) {
    constexpr double kGone = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<std::int16_t> pcm;
        double maxLossDb;  // of the decoded sound's level against the input's
    };
    std::vector<std::int16_t> square(8000), dc(8000, 32767), negativeDc(8000, -32768), clicks(8000, 0);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 20) % 2 ? 32767 : -32768;
    for (std::size_t i = 0; i < clicks.size(); i += 397) clicks[i] = i % 2 ? 32767 : -32768;
    const Case cases[] = {
        {"silence", std::vector<std::int16_t>(2400, 0), kGone},
        {"full-scale square 200 Hz", square, 12},
        {"DC at the top", dc, kGone},
        {"DC at the bottom", negativeDc, kGone},
        {"clicks", clicks, 15},
        {"shorter than a frame", std::vector<std::int16_t>(SpeechLike(8000, 0.02, 1)), 15},
        {"not a multiple of 240", SpeechLike(8000, 1.0, 1), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MmResult code = ~0u;
        const auto coded = Convert(kPcm, TrueSpeechDriver::Format(), Bytes16(c.pcm), &code);
        ASSERT_EQ(code, MMSYSERR_NOERROR);
        EXPECT_EQ(coded.size(), (c.pcm.size() + 239) / 240 * 32);
        const auto decoded = Samples16(Convert(TrueSpeechDriver::Format(), kPcm, coded, &code));
        ASSERT_EQ(code, MMSYSERR_NOERROR);
        ASSERT_EQ(decoded.size(), coded.size() / 32 * 240);
        const double in = codec::test::RmsDbfs(c.pcm, 0, c.pcm.size());
        const double out = codec::test::RmsDbfs(decoded, 0, decoded.size());
        EXPECT_LE(out, std::max(in + 3, -90.0));
        EXPECT_GE(out, in - c.maxLossDb);
        std::size_t run = 0, longest = 0;
        for (std::int16_t v : decoded) {
            run = std::abs(v) >= 0x7FFE ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LT(longest, 240u) << "the decoder sat at full scale for a whole frame";
    }
}

// The speech-WAV cards find a message's end where erased bytes begin, so no
// frame may hold four 0xFF bytes in a row or end in one. A few of these
// eighty clips of bright hiss would make such frames; every frame that
// comes out is one the card gives back, and the sound is no louder than
// what went in.
TEST(TrueSpeechEdges, NoFrameEndsAMessageEarly) {
    for (unsigned seed = 0; seed < 80; ++seed) {
        SCOPED_TRACE(seed);
        const auto pcm = ShapedHiss(kBrightHiss, 3000, seed, 2 * 240);
        MmResult code = ~0u;
        const auto coded = Convert(kPcm, TrueSpeechDriver::Format(), Bytes16(pcm), &code);
        ASSERT_EQ(code, MMSYSERR_NOERROR);
        ASSERT_EQ(coded.size(), 2u * 32);
        for (std::size_t at = 0; at < coded.size(); at += 32)
            ASSERT_TRUE(EndsBeforeErasedRun(std::span(coded).subspan(at, 32))) << "frame " << at / 32;
        const auto decoded = Samples16(Convert(TrueSpeechDriver::Format(), kPcm, coded));
        EXPECT_LE(codec::test::RmsDbfs(decoded, 0, decoded.size()), codec::test::RmsDbfs(pcm, 0, pcm.size()) + 6);
    }
}

// 44.1 kHz stereo reaches True Speech as the converter takes it: mixed down
// and resampled by the PCM converter, then encoded; the voice survives.
TEST(TrueSpeechEdges, StereoAt44kThroughThePcmStage) {
    const auto stereo = SpeechLike(44100, 2.0, 2);
    MmResult code = ~0u;
    const auto mono = Samples16(Convert(WaveFormat::Pcm(44100, 16, 2), kPcm, Bytes16(stereo), &code));
    ASSERT_EQ(code, MMSYSERR_NOERROR);
    const auto decoded = RoundTrip(TrueSpeechDriver::Format(), mono);
    EXPECT_GE(Measure(mono, decoded).envelopeCorrelation, 0.85);
}

}  // namespace
}  // namespace murmex::acm::test
