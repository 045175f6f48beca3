// The playback engine on the virtual sound device: whole plays captured and
// compared with the shared decode, a ring that runs dry mid-file, the end of
// one chunk, Repeat, Pause in a silence run, the volume slider across the
// boost, seeks, and devices that fail to open or vanish mid-play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

#include "BuiltProgramDir.h"
#include "CodecLibrary.h"
#include "MxdFileLoad.h"
#include "MxdPosition.h"
#include "PlaybackEngine.h"
#include "Volume.h"
#include "WaveFile.h"
#include "WaveTestSupport.h"

namespace murmex::player {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One codec for the whole test program, built on first use after MURMEX_PROGRAM_DIR points at the
// built program directory. It is never destroyed.
CodecLibrary& Codec() {
    static CodecLibrary* codec = [] {
        const fs::path dir = test::BuiltProgramDir();
        ::setenv("MURMEX_PROGRAM_DIR", dir.c_str(), 1);
        return new CodecLibrary();
    }();
    return *codec;
}

// Returns only the data bytes, and is empty if the file will not open or its header will not read.
// A short read shrinks the result to what was read.
Bytes ReadWavData(const std::string& path) {
    Bytes data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    WaveFormat format;
    std::uint32_t length = 0;
    if (WaveHeaderReader(f, format, length)) {
        data.resize(length);
        data.resize(std::fread(data.data(), 1, length, f));
    }
    std::fclose(f);
    return data;
}

// The speech fixture encoded in SP mode: the frame data of an MXD file.
const Bytes& SpeechFrames() {
    // Built once: 320-byte blocks of the fixture are 160 16-bit samples each, scaled, then
    // encoded. A trailing partial block is dropped.
    static const Bytes frames = [] {
        Bytes pcm = ReadWavData(MURMEX_FIXTURE_DIR "/speech-7221.wav");
        Bytes out;
        for (std::size_t at = 0; at + 320 <= pcm.size(); at += 320) {
            std::span<std::uint8_t> block(pcm.data() + at, 320);
            ScaleSamples(block, kEncoderDivide);
            std::array<std::int16_t, 160> samples{};
            for (int i = 0; i < 160; ++i)
                samples[i] = static_cast<std::int16_t>(block[2 * i] | (block[2 * i + 1] << 8));
            std::array<std::uint8_t, 24> frame{};
            // Encode reports how many of the 24 frame bytes it used, and only those are kept.
            const int n = Codec().Encode(samples, frame, kModeSp);
            out.insert(out.end(), frame.begin(), frame.begin() + n);
        }
        return out;
    }();
    return frames;
}

// The whole frame data decoded in one go, at a gain and a device volume.
Bytes ExpectedSound(const Bytes& frames, std::uint32_t gain, std::uint16_t volume) {
    // Sized for the decoded length at 2 bytes a sample, then shrunk to what the decoder reports.
    // The volume is applied afterwards, so this is the byte-exact reference for a captured play.
    Bytes pcm(DurationSamples(frames) * 2);
    MxdCursor at;
    pcm.resize(DecodeMxdFrames(Codec().Decoder(), frames, at, pcm, gain));
    wave::ApplyVolume(pcm, 16, volume);
    return pcm;
}

// Records what the engine shows. A buffer-fill request refills at once on the calling thread, and
// the view never reports a drag.
struct TestView final : PlayerView {
    PlaybackEngine* engine = nullptr;
    std::vector<std::string> errors;
    std::string time;
    // -1 until the engine first calls ShowTime.
    int slider = -1;
    int changes = 0;
    void RequestBufferFill() override { engine->Refill(); }
    void ShowTime(const std::string& text, int value) override {
        time = text;
        slider = value;
    }
    bool Dragging() const override { return false; }
    void ShowDeviceError(const std::string& text) override { errors.push_back(text); }
    void TransportChanged() override { ++changes; }
};

class Engine : public wave::test::WaveTest {
protected:
    // The fixture holds the clock, so the engine's device moves only when a test steps it.
    void SetUp() override {
        WaveTest::SetUp();
        ASSERT_TRUE(Codec().Loaded()) << "trc.dll must load from the program directory";
        view_.engine = &engine_;
    }
    // Ticks every 100 ms of the clock until playback ends.
    void PlayThrough() {
        // At most 100000 ticks of 100 ms, so an engine that never ends fails instead of looping
        // forever.
        for (int i = 0; i < 100000 && engine_.State() == Transport::Playing; ++i) {
            wave::clock::Step(100);
            engine_.Tick();
        }
        ASSERT_NE(engine_.State(), Transport::Playing) << "playback never ended " << engine_.DecodePosition().offset << " " << engine_.FrameData().size() << " " << engine_.PcmBeforePosition();
    }
    // The same name until captures_ changes, so the device's output path and the later read match.
    std::string Capture() { return Scratch("played-" + std::to_string(captures_) + ".wav"); }
    int captures_ = 0;

    TestView view_;
    // Declared after view_, so view_ is built first and the engine's reference to it is valid.
    PlaybackEngine engine_{view_, Codec().Decoder()};
};

// Each row pairs a slider position with the decoder gain and device volume the engine must derive
// from it. The capture must equal the shared decode byte for byte.
TEST_F(Engine, WholePlayIsTheSharedDecodeAtGainAndVolume) {
    const struct {
        int slider;
        std::uint32_t gain;
        std::uint16_t volume;
    } rows[] = {{kInitialVolumeSlider, 4, 0xFFFF}, {0x2000, 1, 0x8003}, {0x7FFF, 65, 0xFFFF}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.slider);
        // A new capture file per row, so rows never read each other's sound.
        ++captures_;
        UseAudio("virtual:fast,out=" + Capture());
        engine_.Load(SpeechFrames());
        engine_.SetVolumeSlider(row.slider);
        ASSERT_TRUE(engine_.Play());
        PlayThrough();
        EXPECT_EQ(engine_.State(), Transport::Stopped);
        const Bytes played = ReadWavData(Capture());
        const Bytes expected = ExpectedSound(SpeechFrames(), row.gain, row.volume);
        ASSERT_GT(expected.size(), kChunkBytes) << "the fixture spans several chunks";
        EXPECT_TRUE(played == expected) << played.size() << " bytes played, " << expected.size() << " expected";
        EXPECT_TRUE(view_.errors.empty());
        EXPECT_EQ(view_.time, TimeText(0, engine_.TotalSeconds())) << "Stop shows the start again";
    }
}

// Nothing may be lost or repeated when the device plays the ring dry before a tick.
TEST_F(Engine, RingRunDryMidFileGoesOnInsteadOfEnding) {
    UseAudio("virtual:fast,out=" + Capture());
    engine_.Load(SpeechFrames());
    ASSERT_TRUE(engine_.Play());  // one chunk queued, 8.86 s
    // 9000 ms pass with no tick, so the single queued chunk has finished before any refill.
    wave::clock::Step(9000);      // it is played before any tick refilled the ring
    engine_.Tick();
    EXPECT_EQ(engine_.State(), Transport::Playing);
    PlayThrough();
    EXPECT_TRUE(ReadWavData(Capture()) == ExpectedSound(SpeechFrames(), 4, 0xFFFF));
}

TEST_F(Engine, LongSilenceRunsAcrossChunksKeepTheirLength) {
    // Two runs of 752 blocks (each longer than a chunk) around one SP frame.
    Bytes frames = {0xFF, 0xFF};
    frames.insert(frames.end(), 24, 0x80);
    frames.insert(frames.end(), {0xFF, 0xFF});
    UseAudio("virtual:fast,out=" + Capture());
    engine_.Load(frames);
    // 752 blocks, one SP frame and 752 more make 1505 blocks of 320 bytes.
    EXPECT_EQ(engine_.TotalPcmBytes(), 1505u * 320);
    ASSERT_TRUE(engine_.Play());
    PlayThrough();
    const Bytes played = ReadWavData(Capture());
    EXPECT_EQ(played.size(), 1505u * 320);
    EXPECT_TRUE(played == ExpectedSound(frames, 4, 0xFFFF));
}

// A run of exactly 400 blocks: one chunk of 128000 bytes.
const Bytes kOneChunk = {0xF8, 0x0F};

TEST_F(Engine, OneChunkPlaysInOneSlotAndStopsOnTheTickAfterIt) {
    UseAudio("virtual:fast,out=" + Capture());
    engine_.Load(kOneChunk);
    ASSERT_TRUE(engine_.Play());
    engine_.Tick();
    // 8000 ms in, the chunk of about 8.86 s is still sounding.
    wave::clock::Step(8000);
    engine_.Tick();
    EXPECT_EQ(engine_.State(), Transport::Playing) << "still sounding";
    EXPECT_EQ(view_.time, "0:00:08 / 0:00:08");
    // 8900 ms in total passes the end of the chunk, but the state changes only on a tick.
    wave::clock::Step(900);
    EXPECT_EQ(engine_.State(), Transport::Playing) << "ends on a tick, not by itself";
    engine_.Tick();
    EXPECT_EQ(engine_.State(), Transport::Stopped);
    // Exactly one transport change: Playing to Stopped.
    EXPECT_EQ(view_.changes, 1);
    EXPECT_EQ(ReadWavData(Capture()).size(), 128000u);
}

TEST_F(Engine, RepeatPlaysAgainFromTheStart) {
    UseAudio("virtual:fast,out=" + Capture());
    engine_.Load(kOneChunk);
    engine_.SetRepeat(true);
    ASSERT_TRUE(engine_.Play());
    // After the chunk ends, the tick sees the end and starts over because Repeat is on.
    wave::clock::Step(8900);
    engine_.Tick();
    EXPECT_EQ(engine_.State(), Transport::Playing);
    EXPECT_EQ(engine_.PcmBeforePosition(), 128000u) << "the first chunk again";
    wave::clock::Step(8900);
    engine_.Tick();
    // Two full passes of the chunk are captured.
    EXPECT_EQ(ReadWavData(Capture()).size(), 2 * 128000u);
}

TEST_F(Engine, PauseInASilenceRun) {
    // SP frame at 0, a run of 17 blocks at 24, an LP frame at 26.
    Bytes frames(24, 0x80);
    frames.insert(frames.end(), {0xE0, 0x10});
    frames.insert(frames.end(), 11, 0x10);
    const struct {
        std::uint64_t ms;
        std::uint32_t resumeAt;
    } rows[] = {{30, 24}, {60, 26}, {10, 0}};
    UseAudio("virtual:fast");
    engine_.Load(frames);
    for (const auto& row : rows) {
        ASSERT_TRUE(engine_.Play());
        wave::clock::Step(row.ms);
        engine_.Pause();
        EXPECT_EQ(engine_.State(), Transport::Paused);
        EXPECT_EQ(engine_.DecodePosition().offset, row.resumeAt) << row.ms << " ms";
        // Stop between rows, so each Play starts from the beginning.
        engine_.Stop();
    }
}

TEST_F(Engine, VolumeAcrossTheBoostRestartsWhereTheSoundIs) {
    UseAudio("virtual:fast");
    engine_.Load(SpeechFrames());
    ASSERT_TRUE(engine_.Play());
    wave::clock::Step(1000);
    engine_.SetVolumeSlider(0x3000);  // boost 3 to 0
    EXPECT_EQ(engine_.Boost(), 0);
    EXPECT_EQ(engine_.State(), Transport::Playing);
    // One second in, matching the 1000 ms stepped. The boost change restarts from there and queues
    // one chunk of 128000 bytes.
    const std::uint64_t resumed = ResumePointFor(SpeechFrames(), kBytesPerSecond).pcmBefore;
    EXPECT_EQ(engine_.PcmBeforePosition(), resumed + 128000) << "one chunk from the current position";
    // Within the same boost only the device volume changes, so the position stays put.
    engine_.SetVolumeSlider(0x3001);  // same boost: no restart
    EXPECT_EQ(engine_.PcmBeforePosition(), resumed + 128000);
}

TEST_F(Engine, SeekMovesAndPlaysWhenPaused) {
    UseAudio("virtual:fast");
    engine_.Load(SpeechFrames());
    // Seek takes 0 to 10000 across the file: 5000 is the resume point nearest half of the total
    // bytes.
    engine_.Seek(5000);
    EXPECT_EQ(engine_.State(), Transport::Stopped) << "a stopped player only moves";
    const std::uint64_t middle = ResumePointFor(SpeechFrames(), engine_.TotalPcmBytes() / 2).pcmBefore;
    EXPECT_EQ(engine_.PcmBeforePosition(), middle);
    ASSERT_TRUE(engine_.Play());
    engine_.Pause();
    engine_.Seek(0);
    EXPECT_EQ(engine_.State(), Transport::Playing) << "a paused player plays from the new place";
    // 10000 is the very end: the engine stops there and shows the full time.
    engine_.Seek(10000);
    EXPECT_EQ(engine_.State(), Transport::Stopped) << "at the end the sound has ended";
    EXPECT_EQ(engine_.PcmBeforePosition(), engine_.TotalPcmBytes());
    const std::string total = TimeText(engine_.TotalSeconds(), engine_.TotalSeconds());
    EXPECT_EQ(view_.time, total);
    EXPECT_EQ(view_.slider, 10000);
    ASSERT_TRUE(engine_.Play());
    // Play from the end starts over at 0 on both the time text and the slider.
    EXPECT_EQ(view_.time, TimeText(0, engine_.TotalSeconds())) << "Play at the end starts over";
    EXPECT_EQ(view_.slider, 0);
    EXPECT_EQ(engine_.State(), Transport::Playing);
}

TEST_F(Engine, DeviceFailuresStopCleanlyAndPlayWorksAgain) {
    const struct {
        const char* setting;
        bool playStarts;
        const char* says;
    } rows[] = {{"virtual,fail=open", false, "busy"}, {"virtual:fast,unplug=1", true, "unplugged"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        view_.errors.clear();
        UseAudio(row.setting);
        // Four chunks of sound, so the ring still writes after the loss.
        engine_.Load({0xFF, 0xFF, 0xFF, 0xFF});
        // A device that fails to open makes Play return false. One that is unplugged mid-play lets
        // Play start, and the loss shows while playing through.
        EXPECT_EQ(engine_.Play(), row.playStarts);
        if (row.playStarts) PlayThrough();
        EXPECT_EQ(engine_.State(), Transport::Stopped);
        // Each failure reports exactly one error, and its text names the cause.
        ASSERT_EQ(view_.errors.size(), 1u);
        EXPECT_NE(view_.errors[0].find(row.says), std::string::npos) << view_.errors[0];
        UseAudio("virtual:fast");
        // After either failure a working device plays again.
        EXPECT_TRUE(engine_.Play());
        engine_.Stop();
    }
}

TEST(MxdLoad, RefusesWhatIsNoMxdFile) {
    const fs::path dir = fs::temp_directory_path() / ("murmex-player-load-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Writes the bytes into the test folder and returns the full path. No check is made that the
    // open succeeded.
    const auto write = [&](const char* name, const Bytes& bytes) {
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return (dir / name).string();
    };
    // A FIFO with no writer; loading must report NotFound rather than block waiting for one.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        LoadedMxd::Outcome outcome;
        std::size_t frames;
    } rows[] = {
        {write("ok.mxd", {'M', 'X', 'T', 'L', 0xE0, 0}), LoadedMxd::Outcome::Loaded, 2},
        {write("four.mxd", {'M', 'X', 'D', 'S'}), LoadedMxd::Outcome::NotMxd, 0},
        {write("magic.mxd", {'M', 'X', 'D', 'X', 0xE0, 0}), LoadedMxd::Outcome::NotMxd, 0},
        {(dir / "missing.mxd").string(), LoadedMxd::Outcome::NotFound, 0},
        {(dir / "fifo").string(), LoadedMxd::Outcome::NotFound, 0},  // never waits for a writer
        {dir.string(), LoadedMxd::Outcome::NotFound, 0},
    };
    for (const auto& row : rows) {
        const LoadedMxd loaded = LoadMxdFile(row.path);
        EXPECT_EQ(loaded.outcome, row.outcome) << row.path;
        EXPECT_EQ(loaded.frameData.size(), row.frames) << row.path;
    }
    // The folder is named by the process id, so it is removed here so that a later run does not
    // find it.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace murmex::player
