// The converter's stage paths, its output against sox's own conversion of
// the same file, its memory form and its failure report, on real WAV files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AcmConverter.h"
#include "ByteOrder.h"
#include "WaveFile.h"

namespace murmex {
namespace {

namespace fs = std::filesystem;

// std::system returns 0 only when the sox command ran and exited successfully, so any failure to
// find or start sox counts as absent; its output is thrown away.
bool HaveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

// A WAV file split into its format record and the bytes of its data chunk, as WaveHeaderReader
// reports them.
struct Wav {
    WaveFormat format;
    std::vector<std::uint8_t> data;
};

// Failures are recorded with EXPECT rather than ASSERT, so a file that cannot be opened yields an
// empty Wav and the calling test goes on to fail on its own checks.
Wav ReadWav(const fs::path& path) {
    Wav w;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return w;
    std::uint32_t length = 0;
    // On success the reader leaves the file at the first data byte and sets length to the data
    // size, so the fread below takes exactly the samples.
    EXPECT_EQ(WaveHeaderReader(f, w.format, length), 1) << path;
    w.data.resize(length);
    EXPECT_EQ(std::fread(w.data.data(), 1, length, f), length);
    std::fclose(f);
    return w;
}

// Reads the bytes as little-endian signed 16-bit samples; an odd trailing byte is dropped by the
// halving of the size.
std::vector<double> Samples16(const std::vector<std::uint8_t>& data) {
    std::vector<double> out(data.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::int16_t>(ReadLE16(data, 2 * i));
    return out;
}

// Signal-to-noise ratio of b against a, in dB, over their common length.
double SnrDb(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < n; ++i) {
        signal += a[i] * a[i];
        noise += (a[i] - b[i]) * (a[i] - b[i]);
    }
    // The noise is floored at 1e-9 so identical inputs give a large finite figure instead of
    // dividing by zero; for example, signal energy 1e6 against noise 1e3 gives 10·log10(1000) = 30
    // dB.
    return 10 * std::log10(signal / std::max(noise, 1e-9));
}

// Each test gets its own temporary directory named by process id and test name, so concurrent runs
// and successive tests never share files.
class AcmConversion : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
        dir_ = fs::temp_directory_path() /
               ("murmex-acm-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The command runs inside dir_, so relative names in args are created there; the returned path
    // is not checked for existence, only the exit status is.
    fs::path Sox(const std::string& name, const std::string& args) {
        const fs::path out = dir_ / name;
        const std::string cmd = "cd '" + dir_.string() + "' && sox " + args + " 2>/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return out;
    }

    // Runs a file conversion; returns the stages that ran (upper bar values
    // whose lower bar reached 100) and the failures reported.
    std::pair<std::set<int>, std::vector<AcmFailure>> Convert(const Wav& in, const WaveFormat& target,
                                                              const fs::path& out, bool* ok = nullptr) {
        std::set<int> stages;
        std::vector<AcmFailure> failures;
        AcmConverterHooks hooks;
        // A stage may report progress many times; only its report with lower at 100 counts, and
        // the set keeps each finished stage once.
        hooks.progress = [&](int upper, int lower) {
            if (lower == 100) stages.insert(upper);
        };
        hooks.failure = [&](const AcmFailure& failure) { failures.push_back(failure); };
        AcmConverter converter(hooks);
        const bool converted = converter.ConvertToFile(in.format, in.data, target, out.string());
        // ok is optional so tests that only look at stages or failures can leave it out.
        if (ok) *ok = converted;
        return {stages, failures};
    }

    fs::path dir_;
};

// The shape every conversion here aims at: PCM, 7221 Hz, 16-bit, mono.
const WaveFormat kVoiceTarget = WaveFormat::Pcm(7221, 16, 1);

TEST_F(AcmConversion, EightBitAtTheTargetRateOnlyWidens) {
    // Unsigned 8-bit mono already at 7221 Hz differs from the target only in width, so stage 60
    // must be the only one to finish.
    const Wav in = ReadWav(Sox("in.wav", "-n -r 7221 -c 1 -b 8 -e unsigned in.wav synth 1 sine 440"));
    bool ok = false;
    const auto [stages, failures] = Convert(in, kVoiceTarget, dir_ / "out.wav", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(stages, (std::set<int>{60}));
    const Wav out = ReadWav(dir_ / "out.wav");
    EXPECT_EQ(out.format, kVoiceTarget);
    ASSERT_EQ(out.data.size(), 2 * in.data.size());
    // Each unsigned byte b must become (b − 128)·256, so 0 maps to −32768, 128 to 0 and 255 to
    // 32512; the output therefore holds exactly twice the input's bytes.
    for (std::size_t i = 0; i < in.data.size(); ++i)
        ASSERT_EQ(static_cast<std::int16_t>(ReadLE16(out.data, 2 * i)), (in.data[i] - 128) * 256) << i;
}

TEST_F(AcmConversion, GsmIsDecodedThenResampled) {
    Sox("speechlike.wav", "-n -r 8000 -c 1 -b 16 speechlike.wav synth 2 sine 200-2000 tremolo 5 80");
    const Wav in = ReadWav(Sox("gsm.wav", "speechlike.wav -e gsm-full-rate gsm.wav"));
    // Confirms sox wrote format tag 49, so the converter really receives the encoded stream rather
    // than PCM.
    ASSERT_EQ(in.format.formatTag, 49);
    bool ok = false;
    const auto [stages, failures] = Convert(in, kVoiceTarget, dir_ / "out.wav", &ok);
    // On failure the first reported failure's site is printed to show where the conversion
    // stopped.
    ASSERT_TRUE(ok) << (failures.empty() ? 0 : failures[0].site);
    // Decoding finishes as stage 40 and the rate change as stage 60; both must appear.
    EXPECT_EQ(stages, (std::set<int>{40, 60}));
    const Wav out = ReadWav(dir_ / "out.wav");
    EXPECT_EQ(out.format, kVoiceTarget);
    // 2 s of sound at the new rate, give or take a GSM block.
    EXPECT_NEAR(static_cast<double>(out.data.size()) / 2, 2 * 7221.0, 7221.0 * 0.05);
    // sox decoding and resampling the same GSM file gives the reference the converter's output is
    // measured against.
    const Wav reference = ReadWav(Sox("ref.wav", "gsm.wav -r 7221 -e signed-integer -b 16 ref.wav"));
    const double snr = SnrDb(Samples16(reference.data), Samples16(out.data));
    std::printf("[ acm ] GSM 6.10 8000 Hz -> PCM 7221 Hz against sox: SNR %.1f dB\n", snr);
    EXPECT_GT(snr, 15.0);
}

TEST_F(AcmConversion, PcmAlreadyInTheTargetShapeIsWrittenUnchanged) {
    const Wav in = ReadWav(Sox("in.wav", "-n -r 7221 -c 1 -b 16 in.wav synth 1 sine 1000"));
    WaveFormat target = kVoiceTarget;
    // The output record must equal this target including its two extra bytes, so the extra field
    // is carried into the written header.
    target.extra = {0, 0};  // the record the MXD path asks with
    bool ok = false;
    const auto [stages, failures] = Convert(in, target, dir_ / "out.wav", &ok);
    ASSERT_TRUE(ok);
    // No stage runs when source and target already match; the data must come out byte for byte.
    EXPECT_TRUE(stages.empty());
    const Wav out = ReadWav(dir_ / "out.wav");
    EXPECT_EQ(out.format, target);
    EXPECT_EQ(out.data, in.data);
}

TEST_F(AcmConversion, ResamplingMatchesSox) {
    const Wav in = ReadWav(Sox("sweep.wav", "-n -r 44100 -c 2 -b 16 sweep.wav synth 3 sine 100-3400 sine 3400-100 gain -3"));
    bool ok = false;
    Convert(in, kVoiceTarget, dir_ / "out.wav", &ok);
    ASSERT_TRUE(ok);
    const Wav out = ReadWav(dir_ / "out.wav");
    const Wav reference = ReadWav(Sox("ref.wav", "sweep.wav -r 7221 -c 1 -b 16 ref.wav"));
    // The lengths may differ by at most 8 bytes, that is four 16-bit samples.
    EXPECT_NEAR(static_cast<double>(out.data.size()), static_cast<double>(reference.data.size()), 8.0);
    const double snr = SnrDb(Samples16(reference.data), Samples16(out.data));
    std::printf("[ acm ] 44.1 kHz stereo sweep -> 7221 Hz mono against sox: SNR %.1f dB\n", snr);
    EXPECT_GT(snr, 30.0);
}

TEST_F(AcmConversion, MemoryFormCutsAtTheCallersBuffer) {
    const Wav in = ReadWav(Sox("in.wav", "-n -r 8000 -c 1 -b 16 in.wav synth 1 sine 440"));
    AcmConverter converter;
    // The 10000-byte buffer is filled with a marker so the test can see how far the converter
    // wrote; one second at 7221 Hz needs 2·7221 = 14442 bytes.
    std::vector<std::uint8_t> room(10000, 0xEE);
    std::uint32_t length = 0;
    // Too little room makes ConvertToMemory return false while still setting length to the full
    // result size.
    EXPECT_FALSE(converter.ConvertToMemory(in.format, in.data, kVoiceTarget, room, length));
    EXPECT_NEAR(length, 2 * 7221.0, 16.0) << "the whole result's length is reported";
    EXPECT_NE(room.back(), 0xEE) << "the buffer is filled to its end";
    // A second call with a buffer of exactly the reported length must succeed and report the same
    // length.
    room.assign(length, 0);
    std::uint32_t again = 0;
    EXPECT_TRUE(converter.ConvertToMemory(in.format, in.data, kVoiceTarget, room, again));
    EXPECT_EQ(again, length);
}

TEST_F(AcmConversion, FailuresNameTheirCallOrTheirFile) {
    // GSM 6.10 exists only at 8000 Hz mono: decoding it at 44100 Hz stereo cannot be done.
    Wav gsm;
    // The record claims two channels at 44100 Hz; the first line's comment explains why decoding
    // this is impossible.
    gsm.format = WaveFormat{49, 2, 44100, 1625, 65, 0, {0x40, 0x01}};
    gsm.data.assign(650, 0);
    bool ok = true;
    // Only one failure may be reported, because the conversion stops at the first refused call and
    // writes no output file.
    auto failures = Convert(gsm, kVoiceTarget, dir_ / "out.wav", &ok).second;
    EXPECT_FALSE(ok);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, AcmFailure::Kind::Call);
    EXPECT_EQ(failures[0].result, acm::ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(failures[0].site, 6) << "the decoding stage's stream open";
    EXPECT_FALSE(fs::exists(dir_ / "out.wav"));

    // Converted, but the target's folder is not there.
    const Wav pcm{WaveFormat::Pcm(8000, 16, 1), std::vector<std::uint8_t>(1600, 0)};
    // The "missing" directory is never created, so only the final write can fail, and its failure
    // must carry this path.
    const fs::path nowhere = dir_ / "missing" / "out.wav";
    ok = true;
    failures = Convert(pcm, kVoiceTarget, nowhere, &ok).second;
    EXPECT_FALSE(ok);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, AcmFailure::Kind::CannotWrite);
    EXPECT_EQ(failures[0].path, nowhere.string());
}

// A header's bytes per second is only a claim; the stages take their room
// from what the stream really gives, so an overstated (or understated) rate
// neither cuts the sound nor fails.
TEST(AcmConverterRoom, TheWholeSoundIsConvertedWhateverTheByteRateClaims) {
    struct Case {
        const char* what;
        WaveFormat source;
        std::uint32_t bytesPerSample;
    } cases[] = {
        {"PCM claiming four times its rate", WaveFormat{1, 1, 8000, 64000, 2, 16, {}}, 2},
        {"PCM claiming a tenth of its rate", WaveFormat{1, 1, 8000, 1600, 2, 16, {}}, 2},
        {"u-law claiming eight times its rate", WaveFormat{7, 1, 8000, 64000, 1, 8, {}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ten seconds at 8000 samples a second: 160000 bytes for 16-bit PCM and 80000 for one-byte
        // u-law.
        std::vector<std::uint8_t> data(10 * 8000 * c.bytesPerSample);
        // i·37 truncated to a byte gives a varying but fully repeatable pattern, so no case
        // converts silence.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37);
        int failures = 0;
        // No progress hook is given; every reported failure is counted.
        AcmConverter converter({.progress = {}, .failure = [&](const AcmFailure&) { ++failures; }});
        // 400000 bytes leaves room to spare over the 144420 that ten seconds at the target need.
        std::vector<std::uint8_t> out(400000);
        std::uint32_t length = 0;
        ASSERT_TRUE(converter.ConvertToMemory(c.source, data, kVoiceTarget, out, length));
        EXPECT_EQ(failures, 0);
        // 10·7221·2 = 144420 bytes, allowed to be off by one sample.
        EXPECT_NEAR(length, 10 * 7221 * 2, 2) << "ten seconds in, ten seconds out";
    }
}

}  // namespace
}  // namespace murmex
