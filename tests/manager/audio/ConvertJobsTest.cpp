// The MXD <-> WAV conversion jobs with the real codec library (trc.dll
// loaded by name from the program directory) on real files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "BuiltProgramDir.h"
#include "ByteOrder.h"
#include "ConvertJobs.h"
#include "MxdDecoding.h"
#include "MxdFile.h"
#include "WaveFile.h"
#include "WavFiles.h"

namespace murmex {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::ReadAll;

void WritePcmWav(const fs::path& p, std::uint32_t rate, std::uint32_t bytes) { test::WriteToneWav(p, rate, bytes); }

class RecordingFrontEnd : public ConvertFrontEnd, public WaveConvertView {
public:
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetCaption(const std::string& caption) override { captions.push_back(caption); }
    void SetPercent(int percent) override {
        lastPercent = percent;
        if (cancelAt >= 0 && percent >= cancelAt && cancel) cancel->store(1);
    }
    WaveConvertView& WaveConvertWindow() override { return *this; }
    void EndJob(std::uint32_t notification) override { ended = notification; }
    void BeginWaveConvert() override { windowSteps.push_back("begin"); }
    void EndWaveConvert() override { windowSteps.push_back("end"); }
    // The WAVE Convert window.
    void SetFormatNames(const std::string& in, const std::string& out) override {
        acmNames = in + "|" + out;
        windowSteps.push_back("names");
    }
    void SetBars(int, int) override {}
    void ShowMessage(const std::string&, const std::string& text) override { messages.push_back(text); }

    bool answer = true;
    int cancelAt = -1;
    std::atomic<int>* cancel = nullptr;
    int lastPercent = -1;
    std::uint32_t ended = 0;
    std::string acmNames;
    std::vector<std::string> questions, messages, captions;
    std::vector<std::string> windowSteps;  // the WAVE Convert step's begin, its window, its end

private:
    using WaveConvertView::SetCaption;
};

class ConvertJobs : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("murmex-convert-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // The programs find trc.dll in their own directory; the tests run from elsewhere.
        const fs::path programDir = test::BuiltProgramDir();
        ::setenv("MURMEX_PROGRAM_DIR", programDir.c_str(), 1);
        codec_.emplace();
        ASSERT_TRUE(codec_->Loaded()) << "trc.dll must load from the program directory";
        front_.cancel = &cancel_;
    }
    void TearDown() override { fs::remove_all(dir_); }

    ConvertOutcome Encode(const std::vector<std::string>& stems, int mode = kModeSp) {
        std::vector<ConvertEntry> entries;
        for (const auto& s : stems) entries.push_back(ConvertEntry::Beside((dir_ / s).string(), ".wav", ".mxd"));
        return WavToMxdJob(front_, entries, cancel_, mode).Run(*codec_);
    }
    ConvertOutcome Decode(const std::vector<std::string>& stems) {
        std::vector<ConvertEntry> entries;
        for (const auto& s : stems) entries.push_back(ConvertEntry::Beside((dir_ / s).string(), ".mxd", ".wav"));
        return MxdToWavJob(front_, entries, cancel_).Run(*codec_);
    }

    fs::path dir_;
    std::optional<CodecLibrary> codec_;
    RecordingFrontEnd front_;
    std::atomic<int> cancel_{0};
};

TEST_F(ConvertJobs, VoiceRatePcmIsEncodedDirectlyAndComesBack) {
    WritePcmWav(dir_ / "a.wav", 7250, 320 * 50 + 100);
    const ConvertOutcome out = Encode({"a"});
    EXPECT_EQ(out.converted, 1);
    EXPECT_TRUE(front_.acmNames.empty()) << "7250 Hz needs no ACM";
    EXPECT_TRUE(front_.windowSteps.empty());
    EXPECT_EQ(front_.ended, kNotifyConversionDone);
    const Bytes mxd = ReadAll(dir_ / "a.mxd");
    ASSERT_GE(mxd.size(), 4u);
    EXPECT_EQ(std::string(mxd.begin(), mxd.begin() + 4), "MXDS");
    const std::span<const std::uint8_t> frames(mxd.data() + 4, mxd.size() - 4);
    EXPECT_EQ(DurationSamples(frames), 50u * 160u) << "the trailing 100 bytes are not encoded";
    FrameWalker walk(frames);
    while (const auto step = walk.Next()) EXPECT_TRUE(step->length == 24 || step->silenceRun) << step->length;

    fs::remove(dir_ / "a.wav");
    EXPECT_EQ(Decode({"a"}).converted, 1);
    const Bytes wav = ReadAll(dir_ / "a.wav");
    ASSERT_EQ(wav.size(), kMxdWaveHeaderBytes + 50u * 320u);
    EXPECT_EQ(ReadLE32(wav, 24), 7221u);
    EXPECT_EQ(ReadLE32(wav, 4), wav.size() - 8);
}

TEST_F(ConvertJobs, OtherRatesGoThroughTheAcmAndLeaveNoTemporaryFile) {
    WritePcmWav(dir_ / "b.wav", 7300, 7300 * 2);
    EXPECT_EQ(Encode({"b"}, kModeLp).converted, 1);
    EXPECT_EQ(front_.acmNames, "PCM 7300Hz Mono|PCM 7221Hz Mono");
    EXPECT_EQ(front_.windowSteps, (std::vector<std::string>{"begin", "names", "end"}));
    EXPECT_FALSE(fs::exists(dir_ / "bmxdtmpwav.tmp"));
    const Bytes mxd = ReadAll(dir_ / "b.mxd");
    EXPECT_EQ(std::string(mxd.begin(), mxd.begin() + 4), "MXDL");
    EXPECT_NEAR(static_cast<double>(DurationSamples({mxd.data() + 4, mxd.size() - 4})), 7221.0, 320.0);
}

TEST_F(ConvertJobs, ShortAndUnconvertibleInputs) {
    WritePcmWav(dir_ / "short.wav", 7200, 319);
    // A WAV of a format no driver knows: the ACM cannot help, so no MXD stays.
    {
        std::FILE* f = std::fopen((dir_ / "mp3.wav").c_str(), "wb");
        WaveFormat mp3{0x55, 1, 8000, 1000, 1, 0, {}};
        WaveHeaderWriter(f, mp3, 400);
        const Bytes junk(400, 0x42);
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    const ConvertOutcome out = Encode({"short", "mp3", "missing"});
    EXPECT_EQ(out.converted, 1);
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(ReadAll(dir_ / "short.mxd"), (Bytes{'M', 'X', 'D', 'S'}));
    EXPECT_FALSE(fs::exists(dir_ / "mp3.mxd"));
    ASSERT_EQ(front_.messages.size(), 1u);
    EXPECT_EQ(front_.messages[0], "This file is can not save(Type mismatch) : Only PCM 7.2Khz 16Bit Mono\n\nError " +
                                      (dir_ / "mp3.wav").string());
}

TEST_F(ConvertJobs, TypeCodesChooseTheWavRate) {
    struct Case {
        const char* magic;
        std::uint32_t rate;
    } cases[] = {{"MXDL", 7224}, {"MXAL", 7221}, {"MXTL", 7221}, {"MXDS", 7221}};
    for (const Case& c : cases) {
        std::ofstream(dir_ / "m.mxd", std::ios::binary) << c.magic << std::string("\xE0\x00", 2);
        fs::remove(dir_ / "m.wav");
        EXPECT_EQ(Decode({"m"}).converted, 1) << c.magic;
        const Bytes wav = ReadAll(dir_ / "m.wav");
        ASSERT_EQ(wav.size(), kMxdWaveHeaderBytes + 320u) << c.magic;
        EXPECT_EQ(ReadLE32(wav, 24), c.rate) << c.magic;
        EXPECT_TRUE(std::all_of(wav.begin() + kMxdWaveHeaderBytes, wav.end(), [](std::uint8_t b) { return b == 0; }))
            << "a silence frame decodes to silence";
    }
    std::ofstream(dir_ / "bad.mxd", std::ios::binary) << "RIFFxxxx";
    const ConvertOutcome out = Decode({"bad"});
    EXPECT_EQ(out.failed, 1);
    EXPECT_FALSE(fs::exists(dir_ / "bad.wav"));
    EXPECT_EQ(front_.messages.back(), "This file is can not save(Type mismatch) : " + (dir_ / "bad.mxd").string());
}

TEST_F(ConvertJobs, ReplaceQuestionAndCancelKeepPartialOutput) {
    WritePcmWav(dir_ / "c.wav", 7221, 320 * 400);
    WritePcmWav(dir_ / "d.wav", 7221, 320 * 10);
    std::ofstream(dir_ / "d.mxd") << "mine";
    front_.answer = false;
    front_.cancelAt = 50;
    const ConvertOutcome out = Encode({"d", "c", "d"});
    EXPECT_EQ(front_.questions.size(), 1u) << "the job stops before the second d";
    EXPECT_EQ(ReadAll(dir_ / "d.mxd"), (Bytes{'m', 'i', 'n', 'e'}));
    EXPECT_TRUE(out.cancelled);
    const Bytes partial = ReadAll(dir_ / "c.mxd");
    const auto samples = DurationSamples({partial.data() + 4, partial.size() - 4});
    EXPECT_GT(samples, 0u);
    EXPECT_LT(samples, 400u * 160u) << "a cancelled file keeps the frames written so far";
}

void WriteBytes(const fs::path& p, const Bytes& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

Bytes Mxd(const char* magic, const Bytes& frames) {
    Bytes all(magic, magic + 4);
    all.insert(all.end(), frames.begin(), frames.end());
    return all;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// RMS level of a 16-bit mono WAV file's samples, in dB below full scale.
double RmsDb(const fs::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    WaveFormat format;
    std::uint32_t length = 0;
    EXPECT_TRUE(f && WaveHeaderReader(f, format, length)) << p;
    Bytes data(length);
    if (f) {
        EXPECT_EQ(std::fread(data.data(), 1, length, f), length);
        std::fclose(f);
    }
    return test::RmsDbfs(data);
}

// Every WAV the job writes has header lengths that agree with the file, and
// exactly the samples the frame walk counts: a run of N gives N blocks, a cut
// frame one block, a cut run what its first byte says.
TEST_F(ConvertJobs, DecodedLengthIsWhatTheFrameWalkCounts) {
    WritePcmWav(dir_ / "tone.wav", 7221, 320 * 6);
    ASSERT_EQ(Encode({"tone"}).converted, 1);
    const Bytes tone = ReadAll(dir_ / "tone.mxd");
    const Bytes sp(tone.begin() + 4, tone.end());
    ASSERT_EQ(sp.size(), 24u * 6) << "six SP frames";
    struct Case {
        const char* what;
        Bytes frames;
        std::uint64_t blocks;
    } cases[] = {
        {"magic only", {}, 0},
        {"runs of 17 and 752 between frames", Concat({sp, Bytes{0xE1, 0x00, 0xFF, 0xFF}, sp}), 6 + 17 + 752 + 6},
        {"last frame cut after 5 bytes", Bytes(sp.begin(), sp.begin() + 24 * 2 + 5), 3},
        {"run cut after its first byte", Concat({sp, Bytes{0xE2}}), 6 + 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir_ / "m.mxd", Mxd("MXTS", c.frames));
        fs::remove(dir_ / "m.wav");
        ASSERT_EQ(Decode({"m"}).converted, 1);
        EXPECT_EQ(DurationSamples(c.frames), c.blocks * 160);
        const Bytes wav = ReadAll(dir_ / "m.wav");
        ASSERT_EQ(wav.size(), kMxdWaveHeaderBytes + c.blocks * 320);
        EXPECT_EQ(ReadLE32(wav, 4), wav.size() - 8);
        EXPECT_EQ(ReadLE32(wav, 44), c.blocks * 320);
    }
}

// Erased flash in a downloaded message reads as 0xFF: each pair is a run of
// 752 blocks, so 36 KB of it is more than 4 GB of sound. That is refused
// before the target is touched, not written with wrapped lengths.
TEST_F(ConvertJobs, SoundTooLongForAWavFileIsRefusedBeforeWriting) {
    WriteBytes(dir_ / "erased.mxd", Mxd("MXDS", Bytes(36 * 1024, 0xFF)));
    std::ofstream(dir_ / "erased.wav") << "mine";
    const ConvertOutcome out = Decode({"erased"});
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(out.converted, 0);
    EXPECT_EQ(ReadAll(dir_ / "erased.wav"), (Bytes{'m', 'i', 'n', 'e'}));
    ASSERT_EQ(front_.messages.size(), 1u);
    EXPECT_NE(front_.messages[0].find("more sound than a WAVE file can hold"), std::string::npos) << front_.messages[0];

    // Fewer runs convert: the check counts the sound, it does not guess from the file size.
    WriteBytes(dir_ / "short.mxd", Mxd("MXDS", Bytes(2 * 20, 0xFF)));
    EXPECT_EQ(Decode({"short"}).converted, 1);
    EXPECT_EQ(fs::file_size(dir_ / "short.wav"), kMxdWaveHeaderBytes + 20u * 752u * 320u);
}

TEST_F(ConvertJobs, CancelledDecodingLeavesAValidHeader) {
    Bytes runs;
    for (int i = 0; i < 40; ++i) runs.insert(runs.end(), {0xFF, 0xFF});
    WriteBytes(dir_ / "long.mxd", Mxd("MXDL", runs));
    front_.cancelAt = 30;
    const ConvertOutcome out = Decode({"long"});
    EXPECT_TRUE(out.cancelled);
    const Bytes wav = ReadAll(dir_ / "long.wav");
    ASSERT_GT(wav.size(), kMxdWaveHeaderBytes);
    EXPECT_LT(wav.size(), kMxdWaveHeaderBytes + 40u * 752u * 320u);
    EXPECT_EQ(ReadLE32(wav, 4), wav.size() - 8);
    EXPECT_EQ(ReadLE32(wav, 44), wav.size() - kMxdWaveHeaderBytes);
    EXPECT_EQ(ReadLE32(wav, 24), 7224u);
}

// The decoding routine a piece at a time, as playback calls it: a small
// buffer gives the same sound as one large one (runs go on across pieces),
// and starting again at offset 0 gives it again (the decoder is reset).
TEST_F(ConvertJobs, DecodingInPiecesEqualsDecodingAtOnce) {
    WritePcmWav(dir_ / "tone.wav", 7221, 320 * 40);
    ASSERT_EQ(Encode({"tone"}).converted, 1);
    const Bytes tone = ReadAll(dir_ / "tone.mxd");
    const Bytes sp(tone.begin() + 4, tone.end());
    const Bytes frames = Concat({Bytes(sp.begin(), sp.begin() + 24 * 20), Bytes{0xE0, 0x04},
                                 Bytes(sp.begin() + 24 * 20, sp.end())});
    const std::uint64_t total = DurationSamples(frames) * 2;
    ASSERT_EQ(total, (40u + 5u) * 320u);
    const FrameDecoder decoder = codec_->Decoder();

    auto decodeWith = [&](std::size_t blocksPerPiece) {
        Bytes all, piece(blocksPerPiece * 320 + 100);  // room that is not a whole block is left unused
        MxdCursor at;
        for (int guard = 0; guard < 1000 && at.offset < frames.size(); ++guard) {
            const std::size_t n = DecodeMxdFrames(decoder, frames, at, piece);
            EXPECT_EQ(n % 320, 0u);
            all.insert(all.end(), piece.begin(), piece.begin() + static_cast<long>(n));
        }
        return all;
    };
    const Bytes once = decodeWith(100);
    ASSERT_EQ(once.size(), total);
    EXPECT_EQ(decodeWith(3), once);
    EXPECT_EQ(decodeWith(1), once);
    EXPECT_FALSE(std::all_of(once.begin(), once.end(), [](std::uint8_t b) { return b == 0; }));

    MxdCursor end{static_cast<std::uint32_t>(frames.size()), 0};
    Bytes room(320);
    EXPECT_EQ(DecodeMxdFrames(decoder, frames, end, room), 0u) << "nothing is left at the end";
    Bytes tooSmall(319);
    MxdCursor start;
    EXPECT_EQ(DecodeMxdFrames(decoder, frames, start, tooSmall), 0u) << "no room for one block";
}

// The encoder divides by 4 and the decoder multiplies by 4: speech that goes
// through both comes back at the level it had. Either step missing moves it
// by 12 dB.
TEST_F(ConvertJobs, RoundTripKeepsTheLevel) {
    fs::copy_file(MURMEX_FIXTURE_DIR "/speech-7221.wav", dir_ / "speech.wav");
    const double in = RmsDb(dir_ / "speech.wav");
    for (const int mode : {kModeSp, kModeLp}) {
        SCOPED_TRACE(mode);
        fs::copy_file(dir_ / "speech.wav", dir_ / "s.wav", fs::copy_options::overwrite_existing);
        ASSERT_EQ(Encode({"s"}, mode).converted, 1);
        fs::remove(dir_ / "s.wav");
        ASSERT_EQ(Decode({"s"}).converted, 1);
        const double out = RmsDb(dir_ / "s.wav");
        std::printf("[ level ] mode %d: in %.1f dBFS, out %.1f dBFS\n", mode, in, out);
        EXPECT_NEAR(out, in, 3.0);
    }
}

// A target that is the source itself (by name, through a symbolic link or a
// hard link) would be truncated before it is read: refused, source kept.
TEST_F(ConvertJobs, ATargetThatIsTheSourceIsRefused) {
    WritePcmWav(dir_ / "x.wav", 7221, 320 * 10);
    WriteBytes(dir_ / "x.mxd", Mxd("MXDS", Bytes{0xE1, 0x00}));
    fs::create_symlink(dir_ / "x.wav", dir_ / "link.mxd");
    fs::create_hard_link(dir_ / "x.mxd", dir_ / "hard.wav");
    const Bytes wav = ReadAll(dir_ / "x.wav"), mxd = ReadAll(dir_ / "x.mxd");
    const std::string x = (dir_ / "x").string();
    struct Case {
        bool encode;
        ConvertEntry entry;
    } cases[] = {
        {true, {x + ".wav", x + ".wav"}},
        {true, {x + ".wav", (dir_ / "link.mxd").string()}},
        {false, {x + ".mxd", x + ".mxd"}},
        {false, {x + ".mxd", (dir_ / "hard.wav").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.target);
        front_.messages.clear();
        const ConvertOutcome out = c.encode ? WavToMxdJob(front_, {c.entry}, cancel_, kModeSp).Run(*codec_)
                                            : MxdToWavJob(front_, {c.entry}, cancel_).Run(*codec_);
        EXPECT_EQ(out.failed, 1);
        EXPECT_TRUE(front_.questions.empty()) << "refused before asking to replace";
        ASSERT_EQ(front_.messages.size(), 1u);
        EXPECT_EQ(front_.messages[0], "Can not convert a file into itself : " + c.entry.target);
        EXPECT_EQ(ReadAll(dir_ / "x.wav"), wav);
        EXPECT_EQ(ReadAll(dir_ / "x.mxd"), mxd);
    }
}

// The ACM's temporary file goes beside the target or into the user's
// temporary folder, never beside a source whose folder may not take it (here
// read-only, and with the old temporary name taken by a folder, which binds
// even a user whom permissions do not); when no place takes it, the message
// says why.
TEST_F(ConvertJobs, TemporaryFileDoesNotNeedTheSourceFolder) {
    fs::create_directories(dir_ / "src/inmxdtmpwav.tmp");
    fs::create_directories(dir_ / "out");
    WritePcmWav(dir_ / "src/in.wav", 8000, 8000 * 2 * 2);  // two seconds
    fs::permissions(dir_ / "src", fs::perms::owner_read | fs::perms::owner_exec);
    const ConvertEntry entry{(dir_ / "src/in.wav").string(), (dir_ / "out/in.mxd").string()};
    const ConvertOutcome out = WavToMxdJob(front_, {entry}, cancel_, kModeSp).Run(*codec_);
    fs::permissions(dir_ / "src", fs::perms::owner_all);
    EXPECT_EQ(out.converted, 1);
    EXPECT_EQ(front_.messages, std::vector<std::string>{});
    EXPECT_EQ(front_.acmNames, "PCM 8000Hz Mono|PCM 7221Hz Mono");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), {}), 1) << "only the MXD is left";
    const Bytes mxd = ReadAll(dir_ / "out/in.mxd");
    ASSERT_GT(mxd.size(), 4u);
    EXPECT_NEAR(static_cast<double>(DurationSamples({mxd.data() + 4, mxd.size() - 4})), 2 * 7221.0, 320.0);

    // Neither the target's folder nor the temporary folder exists.
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("TMPDIR", (dir_ / "no-temporary-folder").c_str(), 1);
    front_.messages.clear();
    const ConvertOutcome nowhere =
        WavToMxdJob(front_, {ConvertEntry{entry.source, (dir_ / "gone/in.mxd").string()}}, cancel_, kModeSp)
            .Run(*codec_);
    if (saved) {
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(nowhere.failed, 1);
    ASSERT_EQ(front_.messages.size(), 1u);
    EXPECT_EQ(front_.messages[0].rfind("Can not write a temporary file for " + entry.source, 0), 0u)
        << front_.messages[0];
    EXPECT_NE(front_.messages[0].find("No such file or directory"), std::string::npos) << front_.messages[0];
}

TEST(ConvertJobsWithoutCodec, SaysTheLibraryIsMissing) {
    CodecLibrary missing("no-such-codec.dll");
    RecordingFrontEnd front;
    std::atomic<int> cancel{0};
    const ConvertOutcome out = MxdToWavJob(front, {ConvertEntry{"x.mxd", "x.wav"}}, cancel).Run(missing);
    EXPECT_TRUE(out.codecMissing);
    EXPECT_EQ(front.messages, (std::vector<std::string>{"trc.dll not found."}));
    EXPECT_EQ(front.ended, kNotifyConversionDone);
}

}  // namespace
}  // namespace murmex
