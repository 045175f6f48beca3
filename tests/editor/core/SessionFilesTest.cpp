// Files through the session and the real vexdll.dll: PCM kept as it is,
// compressed files from sox decoded and brought to 8000 Hz 8-bit mono close
// to sox's own conversion, tag 34 kept, saves byte for byte, a GSM save as
// long as the sound, bad files refused with a message while the sound stays,
// failed saves reported, clipboard files of another type refused.
#include <cmath>
#include <cstring>

#include "EditorRig.h"
#include "FormatTags.h"

namespace murmex::editor::test {
namespace {

// wave_INFO gives the format record and data lengths, wave_read fills both buffers, and the first
// sizeof(WAVEFORMATEX) bytes of the record come back; checks are not fatal, so a failed read still
// returns whatever the buffer holds.
WAVEFORMATEX HeadOfFile(const std::string& path, const VexLibrary& vex) {
    std::uint32_t formatLength = 0, dataLength = 0;
    EXPECT_EQ(vex->wave_INFO(path.c_str(), &formatLength, &dataLength), 0);
    // At least 18 bytes, the fixed record, so the copy below stays inside the buffer even when the
    // reported length is shorter.
    std::vector<std::uint8_t> record(std::max<std::uint32_t>(formatLength, 18));
    Bytes data(std::max<std::uint32_t>(dataLength, 1));
    EXPECT_EQ(vex->wave_read(path.c_str(), reinterpret_cast<WAVEFORMATEX*>(record.data()), data.data(), &dataLength), 0);
    WAVEFORMATEX head;
    std::memcpy(&head, record.data(), sizeof head);
    return head;
}

// Gives an empty result when wave_INFO fails; otherwise the buffer is cut to the length wave_read
// reports back, while wave_read's own status is not checked.
Bytes DataOfFile(const std::string& path, const VexLibrary& vex) {
    std::uint32_t formatLength = 0, dataLength = 0;
    if (vex->wave_INFO(path.c_str(), &formatLength, &dataLength) != 0) return {};
    std::vector<std::uint8_t> record(formatLength);
    Bytes data(std::max<std::uint32_t>(dataLength, 1));
    vex->wave_read(path.c_str(), reinterpret_cast<WAVEFORMATEX*>(record.data()), data.data(), &dataLength);
    data.resize(dataLength);
    return data;
}

// Signal to difference ratio of two 8-bit unsigned sounds at the best lag
// within a few samples (the converters may delay by a sample or two).
double SnrDb(const Bytes& ours, const Bytes& theirs) {
    // -100 dB is the floor when no lag gives a larger value.
    double best = -100;
    for (int lag = -8; lag <= 8; ++lag) {
        double signal = 0, noise = 0;
        // The first and last 16 samples are skipped, so theirs[i + lag] stays in range for any lag
        // from -8 to 8.
        for (std::size_t i = 16; i + 16 < std::min(ours.size(), theirs.size()); ++i) {
            const double a = ours[i] - 128.0, b = theirs[static_cast<std::size_t>(static_cast<long>(i) + lag)] - 128.0;
            signal += b * b;
            noise += (a - b) * (a - b);
        }
        // The noise floor of 1e-9 avoids dividing by zero when the sounds are equal. With noise a
        // hundredth of the signal this gives 20 dB, the bar the codec test uses.
        best = std::max(best, 10 * std::log10(signal / std::max(noise, 1e-9)));
    }
    return best;
}

struct SoxCase {
    const char* name;
    const char* encoding;  // sox's output options
    std::uint16_t tag;     // of the file sox makes
};

// Gives gtest the case's name in test names and failure output.
void PrintTo(const SoxCase& c, std::ostream* os) { *os << c.name; }

class SoxOpen : public EditorSessionTest, public ::testing::WithParamInterface<SoxCase> {};

TEST_P(SoxOpen, CompressedFileOpensAsSoxConvertsIt) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    const SoxCase& c = GetParam();
    const std::string file = Scratch("coded.wav"), reference = Scratch("reference.wav");
    // Two seconds of a 300 Hz sine at 8000 Hz, 16-bit mono: 16000 samples.
    ASSERT_EQ(std::system(("sox -q -n -r 8000 -c 1 -b 16 " + Scratch("tone.wav") + " synth 2 sine 300 vol 0.5").c_str()), 0);
    ASSERT_EQ(std::system(("sox -q " + Scratch("tone.wav") + " " + c.encoding + " " + file).c_str()), 0);
    // A fatal check of the tag sox wrote, so a wrong case stops before the session is involved.
    ASSERT_EQ(HeadOfFile(file, *vex_).wFormatTag, c.tag);
    // The reference is sox's own decode to 8000 Hz 8-bit unsigned mono, 16000 bytes for this tone;
    // -D turns off dithering.
    ASSERT_EQ(std::system(("sox -q -D " + file + " -r 8000 -c 1 -b 8 -e unsigned " + reference).c_str()), 0);

    // On failure, prints the last message the session told, if any.
    ASSERT_TRUE(Open(file)) << (fe_.told.empty() ? "" : fe_.told.back().text);
    const WAVEFORMATEX& head = S().MainFormatHead;
    EXPECT_EQ(head.wFormatTag, kTagPcm);
    EXPECT_EQ(head.nChannels, 1);
    EXPECT_EQ(head.nSamplesPerSec, 8000u);
    // 8000 frames a second at one byte per frame.
    EXPECT_EQ(head.nAvgBytesPerSec, 8000u);
    EXPECT_EQ(head.wBitsPerSample, 8);
    const Bytes theirs = DataOfFile(reference, *vex_);
    // Within 400 bytes, 50 ms at 8000 bytes a second, of sox's length.
    EXPECT_NEAR(static_cast<double>(S().MainWave.Size), static_cast<double>(theirs.size()), 400);
    EXPECT_GT(SnrDb(Main(), theirs), 20);
    // A file converted while opening still counts as unchanged.
    EXPECT_FALSE(S().Dirty);
}

INSTANTIATE_TEST_SUITE_P(Codecs, SoxOpen,
                         ::testing::Values(SoxCase{"ALaw", "-e a-law -b 8", 6}, SoxCase{"MuLaw", "-e u-law -b 8", 7},
                                           SoxCase{"ImaAdpcm", "-e ima-adpcm", 0x11},
                                           SoxCase{"ImaAdpcm11k", "-r 11025 -e ima-adpcm", 0x11},
                                           SoxCase{"Gsm610", "-e gsm-full-rate", 49}));

TEST_F(EditorSessionTest, PcmIsKeptAndSavesByteForByte) {
    struct Case {
        WAVEFORMATEX format;
        std::size_t bytes;
    };
    // 33075 bytes is 3 s of 11025 Hz 8-bit mono; 88200 bytes is 1 s of 22050 Hz 16-bit stereo at 4
    // bytes a frame.
    for (Case c : {Case{Pcm(11025, 8, 1), 33075}, Case{Pcm(22050, 16, 2), 88200}}) {
        const Bytes data = Pattern(c.bytes);
        // Both rounds write pcm.wav again; the first round's Save As has moved the session to
        // copy.wav, so the second Open loads a different path.
        const std::string path = WriteWav("pcm.wav", c.format, data);
        const Bytes file = ReadAll(path);
        ASSERT_TRUE(Open(path));
        // The whole record, the extra size included, must come back unchanged.
        EXPECT_EQ(std::memcmp(&S().MainFormatHead, &c.format, sizeof c.format), 0);
        EXPECT_EQ(Main(), data);
        EXPECT_EQ(fe_.mainCaption, "pcm.wav - Murmex Editor");
        // Saving to the same path must reproduce the file the library wrote, byte for byte.
        S().FileSaveRutin();
        EXPECT_EQ(ReadAll(path), file);
        // Save As takes its path from this queued dialog answer.
        fe_.files.push_back(Scratch("copy.wav"));
        EXPECT_EQ(S().FileSaveAsRutin(), SaveResult::Saved);
        EXPECT_EQ(ReadAll(Scratch("copy.wav")), file);
        EXPECT_EQ(S().FilePath, Scratch("copy.wav"));
    }
}

TEST_F(EditorSessionTest, CompressedSavesKeepTheWholeSound) {
    // 16000 bytes at 8000 Hz, 8-bit mono.
    const Bytes data = Pattern(16000, 97);  // two seconds of 8-bit sound
    ASSERT_TRUE(Open(WriteWav("voice.wav", Pcm(8000, 8, 1), data)));
    const std::string gsm = Scratch("voice-gsm.wav"), ts = Scratch("voice-ts.wav");
    fe_.files.push_back(gsm);
    S().FileSaveAsGsmRutin();
    fe_.files.push_back(ts);
    S().FileSaveAsTSRutin();
    // The streamed message is evaluated only when the check fails, which is when `told` has an
    // entry.
    EXPECT_TRUE(fe_.told.empty()) << fe_.told.front().text;
    EXPECT_EQ(HeadOfFile(gsm, *vex_).wFormatTag, kTagGsm610);
    if (HaveSox()) {
        const std::string back = Scratch("back.raw");
        // 16-bit raw output is 2 bytes a sample, so size / 2 counts samples; the 160-sample margin
        // is 20 ms at 8000 Hz.
        ASSERT_EQ(std::system(("sox -q " + gsm + " -t raw -b 16 -e signed " + back).c_str()), 0);
        EXPECT_NEAR(static_cast<double>(ReadAll(back).size() / 2), 16000.0, 160);
    }
    // Tag 34 opens as it is, and offers no second compressed save.
    ASSERT_TRUE(Open(ts));
    EXPECT_EQ(S().MainFormatHead.wFormatTag, kTagTrueSpeech);
    EXPECT_EQ(Main(), DataOfFile(ts, *vex_));
    // 16000 / 15 is 1066 bytes that the True Speech data must exceed.
    EXPECT_GT(S().MainWave.Size, 16000 / 15);
    EXPECT_FALSE(S().Commands().compressedSave);
    EXPECT_TRUE(S().Commands().saveGsm);
    // One level entry for each picture column.
    EXPECT_EQ(S().MainLevels().size(), std::size_t{EditorSession::kPictureWidth});
}

// What goes wrong in a file, and what the file's bytes are.
struct BadFile {
    const char* name;
    std::function<Bytes(const Bytes& good)> make;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadFiles : public EditorSessionTest, public ::testing::WithParamInterface<BadFile> {};

// Deleting columns 0 to 10 makes the session dirty, so opening the bad file first asks whether to
// save. Expected: one question, one message naming the path, and the sound, path and dirty flag as
// before.
TEST_P(BadFiles, AreRefusedWithAMessageAndTheSoundStays) {
    const Bytes sound = Pattern(24000);
    const std::string good = WriteWav("good.wav", Pcm(8000, 8, 1), sound);
    ASSERT_TRUE(Open(good));
    S().MouseDown(MouseButton::Left, 0);
    S().MouseUp(MouseButton::Left, 10);
    S().DeleteRutin();
    const Bytes kept = Main();
    ASSERT_TRUE(S().Dirty);

    const std::string bad = Scratch("bad.wav");
    WriteAll(bad, GetParam().make(ReadAll(good)));
    // No skips saving, so the open goes on to the bad file.
    fe_.answers.push_back(Answer::No);  // do not save first
    fe_.files.push_back(bad);
    S().FileOpenRutin();

    ASSERT_EQ(fe_.asked.size(), 1u);
    EXPECT_EQ(fe_.asked[0].text, "ボイスデータが残ります。保存しますか？");
    ASSERT_EQ(fe_.told.size(), 1u);
    EXPECT_NE(fe_.told[0].text.find(bad), std::string::npos);
    // The message must carry more than the path itself.
    EXPECT_GT(fe_.told[0].text.size(), bad.size() + 3);
    EXPECT_EQ(Main(), kept);
    EXPECT_EQ(S().FilePath, good);
    EXPECT_TRUE(S().Dirty);
    // Each progress shown during the failed open was hidden.
    EXPECT_EQ(fe_.progressOpen, 0);
}

// Writes v little-endian at bytes `at` and `at + 1`: 0x55 at 20 gives b[20] = 0x55 and b[21] = 0.
Bytes WithU16(Bytes b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    return b;
}

// A good file is RIFF(12) "fmt "(8) record(18) "data"(8) samples.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    ::testing::Values(BadFile{"ThirtyEightBytes", [](const Bytes& g) { return Bytes(g.begin(), g.begin() + 38); }},
                      BadFile{"CutInTheFormat", [](const Bytes& g) { return Bytes(g.begin(), g.begin() + 40); }},
                      BadFile{"NoFmtChunk",
                              [](const Bytes& g) {
                                  Bytes b = g;
                                  // Replaces the "fmt " id at byte 12.
                                  std::memcpy(&b[12], "junk", 4);
                                  return b;
                              }},
                      BadFile{"NoDataChunk",
                              [](const Bytes& g) {
                                  Bytes b = g;
                                  // Replaces the "data" id at byte 38.
                                  std::memcpy(&b[38], "list", 4);
                                  return b;
                              }},
                      BadFile{"ZeroBlockAlignment", [](const Bytes& g) { return WithU16(g, 32, 0); }},
                      BadFile{"ZeroChannels", [](const Bytes& g) { return WithU16(g, 22, 0); }},
                      BadFile{"CodecWithoutDriver", [](const Bytes& g) { return WithU16(g, 20, 0x55); }},
                      BadFile{"NotRiff", [](const Bytes& g) {
                                  Bytes b = g;
                                  // Spoils the first byte of "RIFF".
                                  b[0] = 'X';
                                  return b;
                              }}));

TEST_F(EditorSessionTest, DataRunningPastTheEndOpensWhatIsThere) {
    const Bytes sound = Pattern(1000);
    const std::string path = WriteWav("short.wav", Pcm(8000, 8, 1), sound);
    Bytes file = ReadAll(path);
    // The header still claims 1000 data bytes, but only the first 600 are left in the file.
    file.resize(file.size() - 400);
    WriteAll(path, file);
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(Main(), Bytes(sound.begin(), sound.begin() + 600));
}

TEST_F(EditorSessionTest, FailedSaveIsReportedAndKeepsDirty) {
    ASSERT_TRUE(Open(WriteWav("a.wav", Pcm(8000, 8, 1), Pattern(30000))));
    S().MouseDown(MouseButton::Left, 0);
    S().MouseUp(MouseButton::Left, 50);
    S().CutRutin();
    ASSERT_TRUE(S().Dirty);
    // This folder is never created, so the write fails.
    fe_.files.push_back(Scratch("no-such-folder/b.wav"));
    EXPECT_EQ(S().FileSaveAsRutin(), SaveResult::Failed);
    ASSERT_EQ(fe_.told.size(), 1u);
    EXPECT_EQ(fe_.told[0].caption, "Error");
    EXPECT_TRUE(S().Dirty);
    EXPECT_EQ(S().FilePath, Scratch("a.wav"));
    // Leaving: a Save As that does not save keeps the program open.
    fe_.answers = {Answer::Yes, Answer::Yes};
    EXPECT_FALSE(S().ExitCommand());  // the dialog is cancelled
    EXPECT_FALSE(S().CloseRequested());
    fe_.answers = {Answer::No};
    EXPECT_TRUE(S().CloseRequested());
}

TEST_F(EditorSessionTest, ClipboardFileOfAnotherTypeIsRefused) {
    ASSERT_TRUE(Open(WriteWav("main.wav", Pcm(8000, 8, 1), Pattern(8000))));
    // A 16-bit clip does not match the 8-bit main sound; it is refused with a message and the
    // clipboard stays empty.
    fe_.files.push_back(WriteWav("clip16.wav", Pcm(8000, 16, 1), Pattern(4000)));
    S().LoadClipboard();
    ASSERT_EQ(fe_.told.size(), 1u);
    EXPECT_EQ(fe_.told[0].text, "音声データと違うタイプで録音したファイルです");
    EXPECT_TRUE(S().ClipWave.Empty());
    // The same type at another rate is taken.
    const Bytes clip = Pattern(3000, 13);
    // 8-bit mono like the main sound, so it is taken despite its 11025 Hz rate.
    fe_.files.push_back(WriteWav("clip11k.wav", Pcm(11025, 8, 1), clip));
    S().LoadClipboard();
    EXPECT_EQ(Clip(), clip);
    EXPECT_EQ(fe_.clipCaption, "clip11k.wav - Murmex Editor ClipBord");
    // A full clipboard asks first; Cancel leaves it.
    fe_.answers.push_back(Answer::Cancel);
    S().LoadClipboard();
    EXPECT_EQ(fe_.asked.back().text, "クリップボードにデータが残ります。 保存しますか？");
    EXPECT_EQ(Clip(), clip);
}

// With MURMEX_CLIPBOARD set to a `file:` path, Copy writes the clip there as a WAV; it is unset
// straight after so later tests do not see it.
TEST_F(EditorSessionTest, CopyPutsTheClipOnTheSystemClipboard) {
    const std::string board = Scratch("clipboard.wav");
    ::setenv("MURMEX_CLIPBOARD", ("file:" + board).c_str(), 1);
    ASSERT_TRUE(Open(WriteWav("main.wav", Pcm(8000, 8, 1), Pattern(50000))));
    S().MouseDown(MouseButton::Left, 100);
    S().MouseUp(MouseButton::Left, 120);
    S().CopyRutin();
    ::unsetenv("MURMEX_CLIPBOARD");
    EXPECT_EQ(DataOfFile(board, *vex_), Clip());
    // The clipboard file carries the main sound's 8000 bytes a second.
    EXPECT_EQ(HeadOfFile(board, *vex_).nAvgBytesPerSec, 8000u);
}

TEST(RecordingFolder, MusicFolderOrHome) {
    // HOME points at a fresh folder. Below, the folder is the home itself while only "Musik"
    // exists, then "Music" once made, then the user-dirs file entry with $HOME expanded, then
    // XDG_MUSIC_DIR over all of these.
    const auto home = std::filesystem::temp_directory_path() / ("murmex-editor-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directories(home / "Musik");
    // An unset HOME is restored as an empty value, not unset.
    const std::string realHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_MUSIC_DIR");
    EXPECT_EQ(EditorSession::RecordingFolder(), home.string());
    std::filesystem::create_directories(home / "Music");
    EXPECT_EQ(EditorSession::RecordingFolder(), (home / "Music").string());
    // The temporary stream closes at the end of this statement, before RecordingFolder reads the
    // file.
    std::ofstream(home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n";
    EXPECT_EQ(EditorSession::RecordingFolder(), (home / "Musik").string());
    ::setenv("XDG_MUSIC_DIR", "/srv/music", 1);
    EXPECT_EQ(EditorSession::RecordingFolder(), "/srv/music");
    ::unsetenv("XDG_MUSIC_DIR");
    ::setenv("HOME", realHome.c_str(), 1);
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace murmex::editor::test
