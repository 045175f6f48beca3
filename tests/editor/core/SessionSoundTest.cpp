// Playing and recording through the session, vexdll.dll and the virtual
// device: a selection plays exactly its bytes (round after round with loop),
// the clipboard loops the same way, a pause holds the play clock, Space
// resumes and stops, a True Speech sound plays decoded, and a recording
// comes back as what the device heard, named after the first free number in
// the Music folder, its file deleted once the sound is in (and kept when it
// does not read back).
#include <algorithm>
#include <cstring>

#include "EditorRig.h"

namespace murmex::editor::test {
namespace {

class SessionSound : public EditorSessionTest {
protected:
    // What the device has played so far.
    Bytes Played() const {
        std::uint32_t formatLength = 0, dataLength = 0;
        if ((*vex_)->wave_INFO(out_.c_str(), &formatLength, &dataLength) != 0) return {};
        std::vector<std::uint8_t> record(formatLength);
        Bytes data(std::max<std::uint32_t>(dataLength, 1));
        (*vex_)->wave_read(out_.c_str(), reinterpret_cast<WAVEFORMATEX*>(record.data()), data.data(), &dataLength);
        data.resize(dataLength);
        return data;
    }
    void PlayInto(const std::string& name = "out.wav") {
        out_ = Scratch(name);
        UseAudio("file:" + out_);
    }
    // Ticks the timer until `done`.
    bool TickUntil(void (EditorSession::*tick)(), const std::function<bool()>& done) {
        return WaitUntil([&] {
            (S().*tick)();
            return done();
        });
    }
    // The loop played `stretch` whole, round after round, at least twice.
    void ExpectRounds(const Bytes& played, const Bytes& stretch) {
        ASSERT_FALSE(stretch.empty());
        EXPECT_EQ(played.size() % stretch.size(), 0u) << played.size();
        EXPECT_GE(played.size() / stretch.size(), 2u);
        for (std::size_t at = 0; at + stretch.size() <= played.size(); at += stretch.size())
            EXPECT_TRUE(std::equal(stretch.begin(), stretch.end(), played.begin() + static_cast<std::ptrdiff_t>(at)))
                << "round at " << at;
    }
    Bytes Slice(std::int64_t from, std::int64_t to) const {
        return Bytes(session_->MainWave.data() + from, session_->MainWave.data() + to);
    }

    std::string out_;
};

TEST_F(SessionSound, SelectionPlaysItsBytesOnceOrTwiceWithLoop) {
    PlayInto();
    ASSERT_TRUE(Open(WriteWav("in.wav", Pcm(8000, 8, 1), Pattern(40000))));
    S().MouseDown(MouseButton::Left, 100);
    S().MouseUp(MouseButton::Left, 300);
    const Bytes stretch = Slice(S().Select().now.SPos, S().Select().now.EPos);
    ASSERT_GT(stretch.size(), 6144u * 2);

    S().clickSndPlay();
    ASSERT_TRUE(S().Playing());
    EXPECT_TRUE(S().Commands().stop);
    EXPECT_FALSE(S().Commands().record);
    ASSERT_TRUE(TickUntil(&EditorSession::Tick53, [&] { return !S().Playing(); }));
    EXPECT_EQ(Played(), stretch);

    S().ToggleLoop();
    S().clickSndPlay();
    // The first play and at least two rounds of the loop.
    ASSERT_TRUE(TickUntil(&EditorSession::Tick53, [&] { return Played().size() >= 3 * stretch.size(); }));
    S().ToggleLoop();  // the round playing now is the last
    ASSERT_TRUE(TickUntil(&EditorSession::Tick53, [&] { return !S().Playing(); }));
    const Bytes played = Played();
    ExpectRounds(Bytes(played.begin() + static_cast<std::ptrdiff_t>(stretch.size()), played.end()), stretch);
    EXPECT_TRUE(S().Commands().play);
    EXPECT_TRUE(fe_.told.empty());
}

TEST_F(SessionSound, TrueSpeechPlaysDecoded) {
    ASSERT_TRUE(Open(WriteWav("in.wav", Pcm(8000, 8, 1), Pattern(16000, 97))));
    const std::string ts = Scratch("ts.wav");
    fe_.files.push_back(ts);
    S().FileSaveAsTSRutin();
    ASSERT_TRUE(Open(ts));
    ASSERT_EQ(S().MainFormatHead.wFormatTag, kTagTrueSpeech);
    PlayInto();
    S().clickSndPlay();
    ASSERT_TRUE(S().Playing());
    ASSERT_TRUE(TickUntil(&EditorSession::Tick53, [&] { return !S().Playing(); }));
    // The whole sound as 16-bit PCM at its rate: 240 samples for each 32-byte block.
    EXPECT_EQ(Played().size(), static_cast<std::size_t>(S().MainWave.Size) / 32 * 240 * 2);
    EXPECT_TRUE(fe_.told.empty());
}

TEST_F(SessionSound, SpaceStopsAndClipboardLoops) {
    // Real pace, so that the sound is still playing when Space comes.
    out_ = Scratch("out.wav");
    UseAudio("virtual,out=" + out_);
    ASSERT_TRUE(Open(WriteWav("in.wav", Pcm(8000, 8, 1), Pattern(80000))));
    S().KeySpace();
    ASSERT_TRUE(S().Playing());
    // A pause holds the play clock: 500 ms before it and 100 ms after are byte 4800.
    now_ += 500;
    S().clickSndPause();
    ASSERT_TRUE(S().Paused());
    auto states = S().Commands();
    EXPECT_TRUE(states.play && !states.pause && states.stop && !states.record);
    now_ += 3000;
    S().KeySpace();  // resumes
    EXPECT_FALSE(S().Paused());
    now_ += 100;
    S().Tick53();
    EXPECT_EQ(S().TimeText(), "00:00:60 / 00:10:00");
    EXPECT_EQ(S().PlayCursorColumn(), EditorSession::kPictureWidth * 4800 / 80000);
    S().KeySpace();
    EXPECT_FALSE(S().Playing());
    EXPECT_LT(Played().size(), 80000u);

    PlayInto("clip-out.wav");
    S().MouseDown(MouseButton::Left, 0);
    S().MouseUp(MouseButton::Left, 40);
    S().CopyRutin();
    EXPECT_TRUE(fe_.clipWindowShown);
    EXPECT_FALSE(S().ClipViewEnabled);
    const Bytes clip = Clip();
    S().ToggleLoop();
    S().ClipPlay();
    ASSERT_TRUE(S().ClipPlaying());
    EXPECT_FALSE(S().Commands().clipPlay);
    ASSERT_TRUE(TickUntil(&EditorSession::Tick10, [&] { return Played().size() >= 2 * clip.size(); }));
    S().ToggleLoop();
    ASSERT_TRUE(TickUntil(&EditorSession::Tick10, [&] { return !S().ClipPlaying(); }));
    ExpectRounds(Played(), clip);
}

TEST_F(SessionSound, RecordingLoadsWhatWasHeard) {
    const Bytes heard = Pattern(3000, 127);
    const std::string in = WriteWav("heard.wav", Pcm(8000, 8, 1), heard);
    UseAudio("virtual,in=" + in);
    const std::filesystem::path music = dir_ / "Music";
    std::filesystem::create_directories(music);
    ::setenv("XDG_MUSIC_DIR", music.c_str(), 1);
    WriteAll(music / "Noname Voice Recording File0", {1});

    // An unsaved sound asks first; No keeps it.
    ASSERT_TRUE(Open(WriteWav("old.wav", Pcm(8000, 8, 1), Pattern(8000))));
    S().MouseDown(MouseButton::Left, 0);
    S().MouseUp(MouseButton::Left, 100);
    S().DeleteRutin();
    const Bytes old = Main();
    S().clickSndRecord();
    EXPECT_EQ(fe_.asked.back().text, "保存しないボイスデータが残ります。録音を始まりますか？");
    EXPECT_FALSE(S().Recording());
    EXPECT_EQ(Main(), old);

    fe_.answers.push_back(Answer::Yes);
    S().clickSndRecord();
    ASSERT_TRUE(S().Recording());
    EXPECT_EQ(fe_.told.back().text, "録音を始まります。");
    const std::string file = (music / "Noname Voice Recording File1").string();
    EXPECT_EQ(S().FilePath, file);
    EXPECT_EQ(fe_.mainCaption, "Noname Voice Recording File1 - Murmex Editor");
    const auto states = S().Commands();
    EXPECT_TRUE(states.stop && !states.play && !states.pause && !states.record && !states.waveMouse);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::file_size(file) >= 46 + 4000; }));
    now_ += 1234;
    S().Tick53();
    EXPECT_EQ(S().TimeText(), "00:01:23");
    S().clickSndStop();

    ASSERT_FALSE(S().Recording());
    ASSERT_GE(S().MainWave.Size, 4000);
    EXPECT_EQ(Slice(0, 3000), heard);
    EXPECT_EQ(Slice(3000, S().MainWave.Size), Bytes(S().MainWave.Size - 3000, 0x80));
    EXPECT_EQ(S().MainFormatHead.nAvgBytesPerSec, 8000u);
    EXPECT_TRUE(S().Dirty);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(music / "Noname Voice Recording File0"));
    EXPECT_FALSE(S().Commands().undo);
}

TEST_F(SessionSound, RecordingThatDoesNotReadBackStaysOnDisk) {
    UseAudio("virtual,tone=440");
    ::setenv("XDG_MUSIC_DIR", dir_.c_str(), 1);
    ASSERT_TRUE(Open(WriteWav("old.wav", Pcm(8000, 8, 1), Pattern(8000))));
    S().clickSndRecord();
    ASSERT_TRUE(S().Recording());
    // Something else takes the recording's name before it is read back.
    const std::string file = S().FilePath;
    std::filesystem::remove(file);
    WriteAll(file, Bytes(100, 'x'));
    S().clickSndStop();

    EXPECT_FALSE(S().Recording());
    ASSERT_EQ(fe_.told.size(), 2u);  // "録音を始まります。", then the failure
    EXPECT_NE(fe_.told[1].text.find(file), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Main(), Pattern(8000));
    EXPECT_TRUE(S().Commands().play);
}

}  // namespace
}  // namespace murmex::editor::test
