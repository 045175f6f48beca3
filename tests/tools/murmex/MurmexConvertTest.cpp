// murmex convert and convert-format as a user runs them: the built program
// with the real codec library, on WAV and MXD files written here.
#include "MurmexCliFixture.h"
#include "MxdFile.h"
#include "WavFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using namespace murmex::test;
using murmex::ReadLE32;
namespace fs = std::filesystem;

std::uint64_t MxdSamples(const fs::path& p) {
    const std::vector<std::uint8_t> mxd = ReadAll(p);
    return mxd.size() < 4 ? 0 : murmex::DurationSamples(std::span(mxd).subspan(4));
}

TEST_F(MurmexCli, ConvertEncodesAndDecodes) {
    WriteToneWav(dir_ / "a.wav", 7221, 320 * 100);
    const Result encoded = Run("convert a.wav a.mxd");
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(ReadFile(dir_ / "a.mxd").substr(0, 4), "MXDS");
    EXPECT_EQ(MxdSamples(dir_ / "a.mxd"), 100u * 160u);

    ASSERT_EQ(Run("convert a.mxd b.wav --lp").status, 0);
    const std::vector<std::uint8_t> wav = ReadAll(dir_ / "b.wav");
    ASSERT_EQ(wav.size(), murmex::kMxdWaveHeaderBytes + 100u * 320u);
    EXPECT_EQ(ReadLE32(wav, 24), 7221u);

    fs::create_directories(dir_ / "out");
    ASSERT_EQ(Run("convert a.wav a.mxd out").status, 0);
    EXPECT_TRUE(fs::exists(dir_ / "out/a.mxd"));
    EXPECT_TRUE(fs::exists(dir_ / "out/a.wav"));
}

// Only 16-bit mono PCM at the voice rate goes to the encoder as it is; a
// WAV at that rate in stereo or 8 bits goes through the audio compression
// manager first, so the message lasts as long as the sound (taken as it
// is, stereo would last twice as long, 8 bits half).
TEST_F(MurmexCli, ConvertTakesOnlyVoicePcmAsItIs) {
    constexpr std::uint32_t kFrames = 50 * 160;
    WriteToneWav(dir_ / "mono.wav", 7221, kFrames * 2);
    WriteToneWav(dir_ / "stereo.wav", 7221, kFrames * 2 * 2, 2);
    WriteTone8Wav(dir_ / "eight.wav", 7221, kFrames);
    WriteTone8Wav(dir_ / "eight-stereo.wav", 7221, kFrames, 2);
    for (const char* name : {"mono", "stereo", "eight", "eight-stereo"}) {
        SCOPED_TRACE(name);
        const Result r = Run(std::string("convert ") + name + ".wav " + name + ".mxd");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(MxdSamples(dir_ / (std::string(name) + ".mxd")), kFrames);
    }
}

// A target that is the source, by name or through a link, would be emptied
// before it is read. Refused with a message, exit status 1, source kept.
TEST_F(MurmexCli, ConvertRefusesATargetThatIsTheSource) {
    WriteToneWav(dir_ / "x.wav", 7221, 320 * 10);
    WriteFile(dir_ / "x.mxd", std::string("MXDS\xE1\x00", 6));
    fs::create_symlink("x.wav", dir_ / "link.mxd");
    fs::create_symlink(dir_ / "x.mxd", dir_ / "link.wav");
    const std::string wav = ReadFile(dir_ / "x.wav"), mxd = ReadFile(dir_ / "x.mxd");
    for (const char* args : {"convert x.wav x.wav --yes", "convert x.mxd x.mxd --yes", "convert x.wav link.mxd --yes",
                             "convert x.mxd link.wav --yes", "convert-format x.wav x.wav",
                             "convert-format x.wav link.mxd"}) {
        SCOPED_TRACE(args);
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Can not convert a file into itself"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir_ / "x.wav"), wav);
        EXPECT_EQ(ReadFile(dir_ / "x.mxd"), mxd);
    }
}

TEST_F(MurmexCli, ConvertExitStatusTellsWhatHappened) {
    WriteToneWav(dir_ / "a.wav", 7221, 320 * 10);
    WriteFile(dir_ / "bad.mxd", "RIFFxxxx");
    WriteFile(dir_ / "erased.mxd", "MXDS" + std::string(36 * 1024, '\xFF'));
    WriteFile(dir_ / "x.txt", "text");
    struct Case {
        const char* args;
        int status;
        const char* text;
    } cases[] = {
        {"convert a.wav", 2, "convert needs IN and OUT"},
        {"convert a.wav x.txt out.mxd", 2, "OUT must be a directory"},
        {"convert missing.wav out.mxd", 2, "not a file: missing.wav"},
        {"convert x.txt out.mxd", 2, "neither .wav nor .mxd"},
        {"convert bad.mxd bad.wav", 1, "Type mismatch"},
        {"convert erased.mxd erased.wav", 1, "more sound than a WAVE file can hold"},
        {"convert-format a.wav", 2, "convert-format needs IN.wav and OUT.wav"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << c.args << "\n" << r.err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "erased.wav"));
}

// A target that cannot be written is exit 1 with "Can not write file", in
// every direction. A write that fails midway (here the file size limit,
// standing in for a full disk) leaves the file that was there as it was and
// no temporary file beside it.
TEST_F(MurmexCli, ConvertReplacesATargetOnlyWithAWholeFile) {
    WriteToneWav(dir_ / "big.wav", 7221, 7221 * 2 * 20);
    ASSERT_EQ(Run("convert big.wav big.mxd").status, 0);
    const std::string kept = "the user's own file";
    const std::string limited = "trap '' XFSZ; ulimit -f 8;";
    struct Case {
        const char* args;
        std::string environment;
        const char* target;
    } cases[] = {
        {"convert big.mxd /proc/murmex-test.wav", "", "/proc/murmex-test.wav"},
        {"convert big.wav /proc/murmex-test.mxd", "", "/proc/murmex-test.mxd"},
        {"convert-format big.wav /proc/murmex-test.wav", "", "/proc/murmex-test.wav"},
        {"convert big.mxd keep.wav --yes", limited, "keep.wav"},
        {"convert big.wav keep.mxd --yes", limited, "keep.mxd"},
        {"convert-format big.wav keep.wav", limited, "keep.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        WriteFile(dir_ / "keep.wav", kept);
        WriteFile(dir_ / "keep.mxd", kept);
        const Result r = Run(c.args, c.environment);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("Can not write file : ") + c.target), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(dir_ / "keep.wav"), kept);
        EXPECT_EQ(ReadFile(dir_ / "keep.mxd"), kept);
        for (const auto& entry : fs::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().find(".murmex-"), std::string::npos) << entry.path();
    }
}

// A WAV file that holds no sound to convert is refused, exit 1, with why.
TEST_F(MurmexCli, ConvertSaysWhyAWavFileCannotBeConverted) {
    WriteToneWav(dir_ / "tone.wav", 7221, 320 * 4);
    const std::string tone = ReadFile(dir_ / "tone.wav");
    std::string headerOnly = tone.substr(0, tone.size() - 320 * 4);
    headerOnly[headerOnly.size() - 4] = 0;
    headerOnly[headerOnly.size() - 3] = 0;
    std::string oneSample = headerOnly + std::string("\x10\x20", 2);
    oneSample[oneSample.size() - 6] = 2;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "the file is too short to be a WAVE file"},
        {"header only", headerOnly, "the WAVE file holds no sound"},
        {"one sample", oneSample, "the WAVE file holds no sound"},
        {"random bytes", RandomBytes(5000, 7), "not a WAVE file"},
        {"no format record", "RIFF" + std::string(4, '\0') + "WAVE" + RandomBytes(100, 8), "the WAVE file has no format record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir_ / "in.wav", c.bytes);
        for (const char* args : {"convert in.wav out.mxd", "convert-format in.wav out.wav"}) {
            const Result r = Run(args);
            EXPECT_EQ(r.status, 1) << args;
            EXPECT_NE(r.err.find(std::string("in.wav : ") + c.says), std::string::npos) << args << "\n" << r.err;
            EXPECT_FALSE(fs::exists(dir_ / "out.mxd"));
            EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
        }
    }
}

// A header whose bytes per second overstates the sound four times: the
// whole ten seconds still come out.
TEST_F(MurmexCli, ConvertFormatKeepsTheWholeSoundWhateverTheHeaderClaims) {
    WriteToneWav(dir_ / "in.wav", 8000, 8000 * 2 * 10);
    {
        std::FILE* f = std::fopen((dir_ / "in.wav").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const std::uint8_t claimed[4] = {0x00, 0xFA, 0x00, 0x00};  // 64000
        std::fseek(f, 28, SEEK_SET);
        std::fwrite(claimed, 1, 4, f);
        std::fclose(f);
    }
    const Result r = Run("convert-format in.wav out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::uint8_t> out = ReadAll(dir_ / "out.wav");
    ASSERT_GE(out.size(), 48u);
    EXPECT_EQ(ReadLE32(out, 24), 7221u);
    EXPECT_NEAR(static_cast<double>(out.size() - 46), 10 * 7221 * 2, 4) << "ten seconds in, ten seconds out";
}

// The samples of a 16-bit PCM WAV file; empty when it is not one.
std::vector<std::int16_t> PcmSamples(const fs::path& p) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(p.c_str(), "rb"), std::fclose);
    murmex::WaveFormat format;
    std::uint32_t length = 0;
    if (!f || !murmex::WaveHeaderReader(f.get(), format, length) || format.bitsPerSample != 16) return {};
    std::vector<std::int16_t> samples(length / 2);
    return std::fread(samples.data(), 2, samples.size(), f.get()) == samples.size() ? samples
                                                                                      : std::vector<std::int16_t>{};
}

// 44.1 kHz stereo becomes a True Speech WAV of whole 32-byte frames with the
// format's record, and that decodes back to 8000 Hz PCM, a frame's 240
// samples for each 32 bytes; ffmpeg's decoder, where installed, hears the
// very same samples in our frames.
TEST_F(MurmexCli, ConvertFormatToTrueSpeechAndBack) {
    WriteToneWav(dir_ / "in.wav", 44100, 44100 * 4 * 2, 2);
    const Result encoded = Run("convert-format in.wav ts.wav --tag 34");
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    const std::vector<std::uint8_t> ts = ReadAll(dir_ / "ts.wav");
    ASSERT_EQ(ts.size() % 32, 78u % 32) << "the 78-byte header, then whole frames";
    EXPECT_EQ(ts.size(), 78u + 67u * 32u);  // two seconds: 66.7 frames, the last one padded
    const std::uint8_t record[] = {0x22, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x2B, 4, 0, 0, 32, 0, 1, 0, 32, 0, 1, 0, 240, 0};
    EXPECT_TRUE(std::equal(std::begin(record), std::end(record), ts.begin() + 20));

    const Result decoded = Run("convert-format ts.wav pcm.wav --rate 8000");
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const std::vector<std::int16_t> ours = PcmSamples(dir_ / "pcm.wav");
    EXPECT_EQ(ours.size(), 67u * 240u);

    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + (dir_ / "ts.wav").string() + "' -f s16le -acodec pcm_s16le '" +
                           (dir_ / "ffmpeg.raw").string() + "'")
                              .c_str()),
              0);
    const std::vector<std::uint8_t> raw = ReadAll(dir_ / "ffmpeg.raw");
    std::vector<std::int16_t> theirs(raw.size() / 2);
    std::memcpy(theirs.data(), raw.data(), theirs.size() * 2);
    EXPECT_EQ(ours, theirs);
}

// A True Speech WAV becomes MXD as a PCM WAV does: decoded to 8000 Hz,
// resampled to the recorders' 7221 Hz, then coded; its two seconds stay
// two seconds, in both modes.
TEST_F(MurmexCli, ConvertMakesMxdOfATrueSpeechWav) {
    WriteToneWav(dir_ / "in.wav", 8000, 8000 * 2 * 2);
    ASSERT_EQ(Run("convert-format in.wav ts.wav --tag 34").status, 0);
    for (const auto& [mode, magic] : {std::pair{"", "MXDS"}, std::pair{" --lp", "MXDL"}}) {
        SCOPED_TRACE(magic);
        const Result r = Run(std::string("convert ts.wav ts.mxd --yes") + mode);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(dir_ / "ts.mxd").substr(0, 4), magic);
        // 67 frames of 240 samples at 8000 Hz, at 7221 Hz, in whole blocks of 160.
        EXPECT_NEAR(static_cast<double>(MxdSamples(dir_ / "ts.mxd")), 67.0 * 240 * 7221 / 8000, 160);
    }
}

// A True Speech WAV whose record the format's frames cannot be read by is
// refused with what is wrong with it, by convert-format and by put onto a
// speech-WAV card alike (one check), and nothing is written.
TEST_F(MurmexCli, ConvertFormatAndPutNameWhatIsWrongWithATrueSpeechRecord) {
    WriteToneWav(dir_ / "in.wav", 8000, 8000 * 2);
    ASSERT_EQ(Run("convert-format in.wav ts.wav --tag 34").status, 0);
    const std::vector<std::uint8_t> ts = ReadAll(dir_ / "ts.wav");
    const std::vector<std::uint8_t> frames(ts.begin() + 78, ts.end());
    const auto with = [&ts](std::size_t at, std::uint32_t value, std::size_t bytes) {
        std::vector<std::uint8_t> b = ts;
        for (std::size_t i = 0; i < bytes && at + i < b.size(); ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    // The same record without its extra bytes, in an 18-byte format chunk.
    std::vector<std::uint8_t> noExtra(ts.begin(), ts.begin() + 38);
    noExtra[16] = 18;
    noExtra[36] = 0;
    for (const char c : std::string("data")) noExtra.push_back(static_cast<std::uint8_t>(c));
    for (int i = 0; i < 4; ++i) noExtra.push_back(static_cast<std::uint8_t>(frames.size() >> (8 * i)));
    noExtra.insert(noExtra.end(), frames.begin(), frames.end());
    const Case cases[] = {
        {"16 kHz", with(24, 16000, 4), "16000 Hz; True Speech has 8000"},
        {"two channels", with(22, 2, 2), "2 channels; True Speech has 1"},
        {"block alignment 0", with(32, 0, 2), "a block alignment of 0 bytes; True Speech frames are 32"},
        {"block alignment 30", with(32, 30, 2), "a block alignment of 30 bytes; True Speech frames are 32"},
        {"65535 samples a block", with(40, 65535, 2),
         "65535 samples a block in its format record; True Speech has 240"},
        {"no extra bytes", noExtra, "0 extra bytes in its format record; True Speech needs 32, giving 240 samples a block"},
    };
    ASSERT_EQ(Run("format card.tmf --variant 0xFF000005").status, 0);
    const std::string card = ReadFile(dir_ / "card.tmf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir_ / "bad.wav", std::string(c.bytes.begin(), c.bytes.end()));
        const Result converted = Run("convert-format bad.wav out.wav --rate 8000");
        EXPECT_EQ(converted.status, 1);
        EXPECT_NE(converted.err.find(std::string("bad.wav has ") + c.says), std::string::npos) << converted.err;
        EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
        const Result put = Run("--image card.tmf put bad.wav");
        EXPECT_EQ(put.status, 1);
        EXPECT_NE(put.err.find(std::string("Type mismatch) : bad.wav (") + c.says + ")"), std::string::npos) << put.err;
        EXPECT_TRUE(ReadFile(dir_ / "card.tmf") == card);
    }
}

}  // namespace
