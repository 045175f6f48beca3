// What the editor core's tests share: the real vexdll.dll from the build's
// program folder, a front end that answers from a script and keeps what it
// was shown, a scratch folder per test, WAV files written through the
// library, and a clock the test steps.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BuiltProgramDir.h"
#include "WaitUntil.h"
#include "EditorSession.h"
#include "FormatTags.h"

namespace murmex::editor::test {

using Bytes = std::vector<std::uint8_t>;

// One message the session showed, as its text and caption; Ask fills `asked` and Tell fills `told`
// in call order.
struct Shown {
    std::string text, caption;
};

// Tests queue answers and file names before calling a command, and each call takes the front
// entry, so entries are used in the order the session asks for them. An empty queue gives No for
// Ask and a cancelled dialog for ChooseFile. Everything shown is kept so the test can check it
// afterwards.
class ScriptedFrontEnd : public EditorFrontEnd {
public:
    std::deque<Answer> answers;                     // next answers to Ask (default No)
    std::deque<std::optional<std::string>> files;   // next dialog results (default cancel)
    std::vector<Shown> asked, told;
    std::vector<std::string> dialogTitles;
    std::string mainCaption, clipCaption;
    bool clipWindowShown = false;
    // progressOpen goes up with ShowProgress and down with HideProgress, so 0 after a command
    // means each progress shown was hidden again; progressShown only counts up.
    int progressShown = 0, progressOpen = 0, mainRedraws = 0;

    // The question is recorded before the queue is checked, so `asked` also counts questions that
    // got the default No.
    Answer Ask(const std::string& text, const std::string& caption, Buttons, Icon) override {
        asked.push_back({text, caption});
        if (answers.empty()) return Answer::No;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    void Tell(const std::string& text, const std::string& caption, Icon) override { told.push_back({text, caption}); }
    // The title is kept even when the dialog is cancelled; an entry in `files` may itself be
    // nullopt, which scripts a cancel ahead of later real names.
    std::optional<std::string> ChooseFile(FileDialog, FileMode, const std::string& title) override {
        dialogTitles.push_back(title);
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
    void ShowProgress(const std::string&, int) override {
        ++progressShown;
        ++progressOpen;
    }
    void SetProgress(int) override {}
    void HideProgress() override { --progressOpen; }
    void SetMainCaption(const std::string& c) override { mainCaption = c; }
    void SetClipCaption(const std::string& c) override { clipCaption = c; }
    void ShowClipWindow() override { clipWindowShown = true; }
    void HideClipWindow() override { clipWindowShown = false; }
    void MainWaveChanged() override { ++mainRedraws; }
    void ClipWaveChanged() override {}
    void ViewChanged() override {}
};

// A file that cannot be opened leaves the stream failed, so the result is an empty vector.
inline Bytes ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is closed at the end of this statement, so the file is complete before the
// caller's next line.
inline void WriteAll(const std::filesystem::path& p, const Bytes& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

// True only when the shell runs `sox --version` with exit status 0; its output is thrown away.
inline bool HaveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

using murmex::test::WaitUntil;

// Bytes that differ along the sound, so a stretch out of place shows.
inline Bytes Pattern(std::size_t n, std::size_t period = 251) {
    // Byte i is i mod period: with the default 251, byte 300 is 49 and byte 251 is 0.
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i % period);
    return bytes;
}

inline WAVEFORMATEX Pcm(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
    // Bytes per frame: 16-bit stereo gives 2 * 16 / 8 = 4, and at 22050 Hz the average rate
    // becomes 88200 bytes a second.
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    // Fields in record order: tag, channels, rate, bytes a second, block alignment, bits, and an
    // extra size of 0.
    return {kTagPcm, channels, rate, rate * align, align, bits, 0};
}

class EditorSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static counter gives each test in this process its own folder, and the process id
        // keeps parallel runs apart.
        static int count = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("murmex-editor-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        std::filesystem::create_directories(dir_);
        std::string missing;
        // On failure Load writes the reason into `missing`, which the assertion prints; a fatal
        // assertion here ends the test before the session is built.
        vex_ = VexLibrary::Load(&missing, (murmex::test::BuiltProgramDir() / "vexdll.dll").string());
        ASSERT_TRUE(vex_) << missing;
        // The session's clock reads now_ through `this`, so a test moves time by adding to now_
        // instead of waiting.
        session_ = std::make_unique<EditorSession>(*vex_, fe_, [this] { return now_; });
    }
    void TearDown() override {
        // The session is destroyed before its scratch files are removed; removal errors go into
        // `ignored`, so cleanup never fails a test.
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Scratch(const std::string& name) const { return (dir_ / name).string(); }
    EditorSession& S() { return *session_; }
    // The variable is overwritten and stays set for the rest of the process.
    static void UseAudio(const std::string& setting) { ::setenv("MURMEX_AUDIO", setting.c_str(), 1); }

    // A WAV file written through the library.
    std::string WriteWav(const std::string& name, const WAVEFORMATEX& format, const Bytes& data) {
        const std::string path = Scratch(name);
        // The check is not fatal, so the path is returned even when the write failed.
        EXPECT_EQ((*vex_)->wave_write(path.c_str(), &format, data.data(), static_cast<std::uint32_t>(data.size())), 0);
        return path;
    }
    // Opens `path` through the Open command.
    bool Open(const std::string& path) {
        // The path becomes the next dialog answer; any question asked before the dialog gets the
        // default No. Success means nothing new was told and the session now holds this path.
        fe_.files.push_back(path);
        const std::size_t told = fe_.told.size();
        S().FileOpenRutin();
        return fe_.told.size() == told && S().FilePath == path;
    }
    // Copies MainWave.Size bytes from the start of the main sound.
    Bytes Main() const { return Bytes(session_->MainWave.data(), session_->MainWave.data() + session_->MainWave.Size); }
    Bytes Clip() const { return Bytes(session_->ClipWave.data(), session_->ClipWave.data() + session_->ClipWave.Size); }

    std::filesystem::path dir_;
    std::optional<VexLibrary> vex_;
    ScriptedFrontEnd fe_;
    std::uint32_t now_ = 1000;
    std::unique_ptr<EditorSession> session_;
};

}  // namespace murmex::editor::test
