// Uploads of ordinary WAV files to the cards that keep their voice as
// speech-format WAV: the real conversion through the audio compression
// manager, on a card image and on a card in the emulated bridge, and what a
// cancel or a failed conversion leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AcmConverter.h"
#include "BridgeCard.h"
#include "ByteOrder.h"
#include "DownloadJob.h"
#include "ErasedRun.h"
#include "JobTestSupport.h"
#include "NativeFileHeader.h"
#include "ShapedHiss.h"
#include "SpeechMetrics.h"
#include "SpeechWavConverter.h"
#include "TrueSpeechDriver.h"
#include "UploadJob.h"
#include "WavFiles.h"

namespace murmex {
namespace {

using namespace test;
namespace fs = std::filesystem;

const WaveFormat kPcm8k = WaveFormat::Pcm(8000, 16, 1);

// The conversion front end with its WAVE Convert window: records what the
// user would see and can set the job's cancel flag when the conversion starts.
class RecordingConversion : public ConvertFrontEnd, public WaveConvertView {
public:
    bool AskYesNo(const std::string&) override { return false; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetCaption(const std::string&) override {}
    void SetPercent(int) override {}
    WaveConvertView& WaveConvertWindow() override { return *this; }
    void BeginWaveConvert() override {
        steps.push_back("begin");
        if (cancelOnBegin) cancelOnBegin->store(1);
    }
    void EndWaveConvert() override { steps.push_back("end"); }
    void EndJob(std::uint32_t) override {}
    void SetFormatNames(const std::string& in, const std::string& out) override { names.push_back(in + " -> " + out); }
    void SetBars(int upper, int) override { lastUpper = upper; }
    void ShowMessage(const std::string&, const std::string& text) override { messages.push_back(text); }

    std::atomic<int>* cancelOnBegin = nullptr;
    std::vector<std::string> steps;
    std::vector<std::string> names;
    std::vector<std::string> messages;
    int lastUpper = -1;
};

// The sound of a WAV file as 8000 Hz 16-bit mono PCM, through our ACM.
std::vector<std::int16_t> DecodedAt8k(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    WaveFormat format;
    std::uint32_t length = 0;
    if (!file || !WaveHeaderReader(file.get(), format, length)) return {};
    std::vector<std::uint8_t> data(length);
    if (std::fread(data.data(), 1, length, file.get()) != length) return {};
    const auto pcm = AcmConverter().ConvertToBuffer(format, data, kPcm8k);
    if (!pcm) return {};
    std::vector<std::int16_t> samples(pcm->size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((*pcm)[2 * i] | ((*pcm)[2 * i + 1] << 8));
    return samples;
}

const std::string kFixtureVoice = MURMEX_FIXTURE_DIR "/speech-7221.wav";

class SpeechWavCard : public ::testing::Test {
protected:
    void SetUp() override {
        const VariantDescriptor* variant = FindVariant(0xFF000005);
        ASSERT_NE(variant, nullptr);
        image_ = dir_.File("card.tmf");
        MakeFormattedImage(*variant, image_);
        pc_ = dir_.SubFolder("pc");
        out_ = dir_.SubFolder("out");
    }
    void TearDown() override { ::unsetenv("MURMEX_PROGRAM_DIR"); }

    std::string PcWav(const std::string& name) const {
        fs::copy_file(kFixtureVoice, pc_ + name);
        return pc_ + name;
    }
    bool NoCopiesLeft() const {
        for (const auto& entry : fs::directory_iterator(pc_))
            if (entry.path().string().ends_with(kSpeechWavCopySuffix)) return false;
        return true;
    }

    TempDir dir_;
    std::string image_;
    std::string pc_;
    std::string out_;
};

// A PCM WAV goes up as a voice message in the card's speech format and comes
// back as a speech WAV that decodes to the voice that went up, on an image
// and through the whole card-reader stack alike.
TEST_F(SpeechWavCard, PcmWavGoesUpAsVoiceAndComesBackAsTheSameSpeech) {
    for (const bool overBridge : {false, true}) {
        SCOPED_TRACE(overBridge ? "bridge" : "image");
        MakeFormattedImage(*FindVariant(0xFF000005), image_);
        fs::remove_all(out_);
        fs::create_directory(out_);
        fs::remove_all(pc_);
        fs::create_directory(pc_);
        std::unique_ptr<MountedCard> image;
        std::unique_ptr<BridgeCard> bridge;
        if (overBridge) {
            const std::string programDir = dir_.SubFolder("program");
            InstallCardModules(programDir);
            bridge = std::make_unique<BridgeCard>(image_, programDir, "");
            ASSERT_TRUE(bridge->Connected());
        } else {
            image = std::make_unique<MountedCard>(image_);
            ASSERT_TRUE(image->Mount());
        }
        CRecorder& recorder = overBridge ? bridge->Recorder() : image->Recorder();
        BlockDevice& device = overBridge ? static_cast<BlockDevice&>(bridge->Device()) : image->Device();

        const std::string voice = PcWav("voice.wav");
        RecordingConversion conversion;
        SpeechWavConverter converter(conversion);
        ScriptedFrontEnd fe;
        const JobOutcome outcome = UploadJob(recorder, device, fe, {voice}, UploadJob::kAllFolders, &converter).Run();
        EXPECT_FALSE(outcome.errors);
        EXPECT_TRUE(fe.messages.empty()) << fe.messages.front();
        EXPECT_TRUE(conversion.messages.empty());
        EXPECT_EQ(conversion.steps, (std::vector<std::string>{"begin", "end"}));
        EXPECT_EQ(conversion.names,
                  std::vector<std::string>{"PCM 7221Hz Mono -> DSP Group's True Speech 8000Hz Mono"});
        EXPECT_EQ(conversion.lastUpper, 100);
        EXPECT_TRUE(NoCopiesLeft());

        ASSERT_EQ(recorder.GetMessageCount(0), 1u);
        DownloadJob(recorder, device, fe, {ItemData(0, 0)}, out_).Run();
        const std::string back = out_ + "MsgA001.wav";
        const auto message = ReadMessageData(recorder, device, 0, 0);
        ASSERT_TRUE(message);
        // Whole 32-byte frames of the speech format, behind its 78-byte header;
        // the total followed the conversion to the message's length.
        EXPECT_EQ(message->size() % 32, 0u);
        EXPECT_EQ(fs::file_size(back), kSpeechWavHeaderBytes + message->size());
        EXPECT_EQ(fe.progress.back().total, message->size());
        // The card's own header states the format the copy was converted into.
        {
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(back.c_str(), "rb"), std::fclose);
            WaveFormat stated;
            std::uint32_t length = 0;
            ASSERT_TRUE(file && WaveHeaderReader(file.get(), stated, length));
            EXPECT_EQ(stated, acm::TrueSpeechDriver::Format());
        }

        const auto reference = DecodedAt8k(voice);
        const auto decoded = DecodedAt8k(back);
        ASSERT_GT(reference.size(), 8000u);
        ASSERT_GE(decoded.size(), reference.size());
        const auto lag = codec::test::BestLag(reference, decoded, 400, codec::test::LagOf::Envelope);
        const auto match = codec::test::CompareSpectra(reference, decoded, lag);
        std::printf("[ upload ] envelope correlation %.3f, distance %.2f dB\n", match.envelopeCorrelation,
                    match.logSpectralDistanceDb);
        EXPECT_GE(match.envelopeCorrelation, 0.88);
        EXPECT_LE(match.logSpectralDistanceDb, 9.3);
    }
}

// Hiss whose first frame the encoder's best parameters would pack with four
// 0xFF bytes in a row, which the card would read as the message's end. The
// converted copy meets the same whole-message check as any speech WAV
// before anything is written; the encoder's frames pass it, so the message
// goes up, and reads back, whole.
TEST_F(SpeechWavCard, HissThatCouldEndEarlyGoesUpWhole) {
    const auto hiss = acm::test::ShapedHiss(acm::test::kBrightHiss, 3000, 1, 480);
    Bytes samples(hiss.size() * 2);
    for (std::size_t i = 0; i < hiss.size(); ++i) WriteLE16(samples, 2 * i, static_cast<std::uint16_t>(hiss[i]));
    const std::string path = pc_ + "hiss.wav";
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
        ASSERT_TRUE(file && WaveHeaderWriter(file.get(), kPcm8k, static_cast<std::uint32_t>(samples.size())));
        ASSERT_EQ(std::fwrite(samples.data(), 1, samples.size(), file.get()), samples.size());
    }
    {
        MountedCard card(image_);
        ASSERT_TRUE(card.Mount());
        RecordingConversion conversion;
        SpeechWavConverter converter(conversion);
        ScriptedFrontEnd fe;
        const JobOutcome outcome = UploadJob(card.Recorder(), card.Device(), fe, {path}, 1, &converter).Run();
        EXPECT_FALSE(outcome.errors);
        EXPECT_TRUE(fe.messages.empty()) << fe.messages.front();
    }
    MountedCard again(image_);
    ASSERT_TRUE(again.Mount());
    ASSERT_EQ(again.Recorder().GetMessageCount(0), 1u);
    const auto message = ReadMessageData(again.Recorder(), again.Device(), 0, 0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->size(), 2u * 32);
    EXPECT_TRUE(EndsBeforeErasedRun(*message));
}

// A cancel while the file is being converted: the job stops there, with no
// message made, no converted copy left and nothing reported.
TEST_F(SpeechWavCard, CancelDuringTheConversionLeavesNothing) {
    MountedCard card(image_);
    ASSERT_TRUE(card.Mount());
    RecordingConversion conversion;
    conversion.cancelOnBegin = &card.Recorder().CancelFlag();
    SpeechWavConverter converter(conversion);
    ScriptedFrontEnd fe;
    const JobOutcome outcome =
        UploadJob(card.Recorder(), card.Device(), fe, {PcWav("voice.wav"), PcWav("next.wav")}, 1, &converter).Run();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.errors);
    EXPECT_TRUE(fe.messages.empty());
    EXPECT_EQ(conversion.steps, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(card.Recorder().GetMessageCount(0), 0u);
    EXPECT_TRUE(NoCopiesLeft());
    MountedCard again(image_);
    ASSERT_TRUE(again.Mount());
    EXPECT_EQ(again.Recorder().GetMessageCount(0), 0u);
}

// A WAV the conversion cannot take is refused with its path, leaves no
// copy, and the next file still goes up.
TEST_F(SpeechWavCard, FailedConversionSkipsOnlyThatFile) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A format no driver of ours offers (MPEG Layer 3), and a file that is no
    // WAV at all.
    WaveFormat mp3;
    mp3.formatTag = 85;
    mp3.channels = 1;
    mp3.samplesPerSec = 8000;
    mp3.avgBytesPerSec = 1000;
    mp3.blockAlign = 1;
    Bytes mp3Wav;
    {
        const std::string path = dir_.File("mp3.wav");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        WaveHeaderWriter(f, mp3, 400);
        const Bytes data = test::Pattern(std::size_t{400}, std::uint8_t{5});
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        mp3Wav = ReadFileBytes(path);
    }
    const Case cases[] = {{"no driver for the format", mp3Wav}, {"not a WAV", test::Pattern(std::size_t{3000}, std::uint8_t{6})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFormattedImage(*FindVariant(0xFF000005), image_);
        MountedCard card(image_);
        ASSERT_TRUE(card.Mount());
        const std::string bad = pc_ + "bad.wav";
        WriteFileBytes(bad, c.bytes);
        WriteToneWav(pc_ + "tone.wav", 8000, 16000);
        RecordingConversion conversion;
        SpeechWavConverter converter(conversion);
        ScriptedFrontEnd fe;
        const JobOutcome outcome =
            UploadJob(card.Recorder(), card.Device(), fe, {bad, pc_ + "tone.wav"}, 1, &converter).Run();
        EXPECT_TRUE(outcome.errors);
        EXPECT_EQ(fe.messages, std::vector<std::string>{"This file is can not save(Type mismatch) : " + bad});
        EXPECT_TRUE(NoCopiesLeft());
        ASSERT_EQ(card.Recorder().GetMessageCount(0), 1u);
        // One second of tone: 34 frames of 240 samples, the last one padded.
        EXPECT_EQ(ReadMessageData(card.Recorder(), card.Device(), 0, 0)->size(), 34u * 32);
        EXPECT_EQ(fe.progress.back().done, fe.progress.back().total);
    }
}

}  // namespace
}  // namespace murmex
