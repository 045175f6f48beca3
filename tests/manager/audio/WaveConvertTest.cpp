// The WAVE Convert run from one WAV file to another, with what its window shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "WavFiles.h"
#include "WaveConvert.h"
#include "WaveFile.h"

namespace murmex {
namespace {

namespace fs = std::filesystem;

// Keeps the last caption, both format names joined by a bar, the last upper bar value and every
// message text, so the test can check what the window showed.
class RecordingView : public WaveConvertView {
public:
    void SetCaption(const std::string& c) override { caption = c; }
    void SetFormatNames(const std::string& in, const std::string& out) override { names = in + "|" + out; }
    void SetBars(int upper, int) override { lastUpper = upper; }
    void ShowMessage(const std::string&, const std::string& text) override { messages.push_back(text); }
    std::string caption, names;
    int lastUpper = -1;
    std::vector<std::string> messages;
};

// Reads back a written WAV file's header, expecting WaveHeaderReader to return 1. If the file
// cannot be opened, it records a failure and returns a default format.
WaveFormat StoredFormat(const fs::path& path) {
    WaveFormat format;
    std::uint32_t length = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return format;
    EXPECT_EQ(WaveHeaderReader(f, format, length), 1) << path;
    std::fclose(f);
    return format;
}

TEST(WaveConvert, RunsFileToFile) {
    // The process id gives each test run its own directory.
    const fs::path dir = fs::temp_directory_path() / ("murmex-wave-convert-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path in = dir / "in.wav";
    test::WriteToneWav(in, 22050, 22050 * 4, 2);
    const WaveFormat voice = WaveFormat::Pcm(7221, 16, 1);
    RecordingView view;
    WaveConvertRun run(view);
    ASSERT_EQ(run.Run(in.string(), (dir / "out.wav").string(), voice), 1);
    EXPECT_TRUE(run.Done());
    EXPECT_TRUE(run.Succeeded());
    EXPECT_EQ(view.caption, "WAVE Convert - " + in.string());
    EXPECT_EQ(view.names, "PCM 22050Hz Streo|PCM 7221Hz Mono");
    // An upper bar ending at 100 means the progress reached its end.
    EXPECT_EQ(view.lastUpper, 100);
    EXPECT_EQ(StoredFormat(dir / "out.wav"), voice);

    // Reusing the same run object shows that a failed run clears Done and Succeeded after a good
    // one.
    EXPECT_EQ(run.Run((dir / "missing.wav").string(), (dir / "x.wav").string(), voice), 0);
    EXPECT_FALSE(run.Done()) << "a run that never converted keeps no earlier result";
    EXPECT_FALSE(run.Succeeded());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace murmex
