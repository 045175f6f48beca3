// murmex convert and convert-format as a user runs them: the built program
// with the real codec library, on WAV and MXD files written here.
#include "MurmexCliFixture.h"
#include "MxdFile.h"
#include "WavFiles.h"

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

}  // namespace
