// murmex legacy: the older recorder through vexdll.dll, on the emulated
// recorder at the parallel port and in the emulated USB card bridge. The
// card verbs on the same card as an image are the yardstick.
#include <nlohmann/json.hpp>
#include <sstream>

#include "MurmexCliFixture.h"

namespace {

using namespace murmex::test;
namespace fs = std::filesystem;

class MurmexLegacy : public MurmexCli {
protected:
    // A marker-format card with two data messages and a voice message, and
    // the recorder's copy of it.
    void MakeRecorder(std::size_t reportBytes = 40000) {
        WriteFile(dir_ / "report.doc", RandomBytes(reportBytes, 5));
        WriteFile(dir_ / "note.txt", "a short note");
        WriteFile(dir_ / "speech.wav", SpeechWav());
        ASSERT_EQ(Run("format card.tmf --variant 0xFF000005").status, 0);
        const Result put = Run("--image card.tmf put report.doc note.txt speech.wav");
        ASSERT_EQ(put.status, 0) << put.err;
        fs::copy_file(dir_ / "card.tmf", dir_ / "recorder.tmf");
    }
    // Two seconds of 16-bit PCM at 8000 Hz (put makes it True Speech).
    static std::string SpeechWav() {
        std::string pcm;
        for (int i = 0; i < 16000; ++i) {
            const auto v = static_cast<std::int16_t>((i % 80 - 40) * 300);
            pcm += static_cast<char>(v & 0xFF);
            pcm += static_cast<char>((v >> 8) & 0xFF);
        }
        auto le = [](std::uint32_t v, int n) {
            std::string s;
            for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
            return s;
        };
        return "RIFF" + le(36 + pcm.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
               le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(pcm.size(), 4) + pcm;
    }
    std::string Lpt(const std::string& options = "") const {
        return "MURMEX_LPT_EMULATOR='" + (dir_ / "recorder.tmf").string() + ",log=" + (dir_ / "lpt.log").string() +
               options + "'";
    }
    std::string Usb() const { return "MURMEX_BRIDGE_EMULATOR='" + (dir_ / "recorder.tmf").string() + "'"; }
    std::size_t Requests() const { return Occurrences(ReadFile(dir_ / "lpt.log"), "accesses="); }
};

TEST_F(MurmexLegacy, TheRecorderListsAndGivesWhatItsCardHolds) {
    MakeRecorder();
    const std::string expected = Run("--image card.tmf --two-modes no ls --json").out;
    ASSERT_EQ(Run("--image card.tmf --two-modes no get -o ref").status, 0);
    for (const auto& [name, link, environment] :
         {std::tuple{"port", std::string(""), Lpt()}, std::tuple{"usb", std::string("--usb "), Usb()}}) {
        SCOPED_TRACE(name);
        const std::string cache = std::string("--cache ") + name + "-cache ";
        const Result listed = Run("legacy " + link + cache + "ls --json", environment);
        ASSERT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, expected);
        const Result got = Run("legacy " + link + cache + "get -o " + name, environment);
        ASSERT_EQ(got.status, 0) << got.err;
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(dir_ / "ref")) {
            ++files;
            EXPECT_EQ(ReadFile(dir_ / name / entry.path().filename()), ReadFile(entry.path())) << entry.path();
        }
        EXPECT_EQ(files, 3u);
    }
    // One message by name, into a folder of its own.
    ASSERT_EQ(Run("legacy --cache port-cache get MsgA002-note.txt -o one", Lpt()).status, 0);
    EXPECT_EQ(ReadFile(dir_ / "one" / "MsgA002-note.txt"), "a short note");
}

TEST_F(MurmexLegacy, AnUnchangedRecorderListsAgainForItsDirectoryAndOnePageAMessage) {
    MakeRecorder();
    ASSERT_EQ(Run("legacy --cache c ls", Lpt()).status, 0);
    const std::size_t first = Requests();
    ASSERT_EQ(Run("legacy --cache c ls", Lpt()).status, 0);
    EXPECT_EQ(Requests() - first, 1u + 13u + 3u);  // the finder's ping, block 0's pages, each message's header

    const Result info = Run("legacy --cache c info --json", Lpt());
    ASSERT_EQ(info.status, 0) << info.err;
    const auto j = nlohmann::json::parse(info.out);
    EXPECT_EQ(j["link"], "driver");
    EXPECT_EQ(j["port"], "0x378");
    EXPECT_EQ(j["folders"]["A"], 3);
    EXPECT_EQ(j["folders"]["D"], 0);
    EXPECT_EQ(j["cache"], "c");
    EXPECT_GT(j["used_bytes"].get<std::uint32_t>(), 81920u);
}

TEST_F(MurmexLegacy, DumpCopiesEveryPageAndLeavesNoFileWhenTheRecorderFails) {
    MakeRecorder();
    ASSERT_EQ(Run("legacy --cache c dump whole.img", Lpt()).status, 0);
    EXPECT_EQ(ReadFile(dir_ / "whole.img"), ReadFile(dir_ / "recorder.tmf"));
    const Result cut = Run("legacy --cache c dump cut.img", Lpt(",stall=100000"));
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("did not give the page"), std::string::npos) << cut.err;
    EXPECT_FALSE(fs::exists(dir_ / "cut.img"));
}

// A get cut off at each page the recorder answers: the get fails without a
// partial file, and after the next run the cache trusts no page that is not
// the recorder's.
TEST_F(MurmexLegacy, AGetCutAtAnyPageLeavesNoStalePageTrusted) {
    MakeRecorder(2000);
    // The cache knows the directory and the headers; the rest is to fetch.
    ASSERT_EQ(Run("legacy --cache c info", Lpt()).status, 0);
    // The messages lie in the first blocks; nothing else changes.
    const std::size_t watched = 8 * 16384;
    const std::string image = ReadFile(dir_ / "c/recorder.img").substr(0, watched);
    const std::string check = ReadFile(dir_ / "c/recorder.chk");
    const std::string recorder = ReadFile(dir_ / "recorder.tmf").substr(0, watched);
    fs::remove(dir_ / "lpt.log");
    ASSERT_EQ(Run("legacy --cache c get -o clean", Lpt()).status, 0);
    std::vector<std::uint64_t> cuts;
    std::uint64_t answered = 0;
    std::istringstream log(ReadFile(dir_ / "lpt.log"));
    for (std::string line; std::getline(log, line);) {
        if (line[0] == 'R') cuts.push_back(answered + 2 + 100);  // inside the page's data
        answered += line[0] == 'R' ? 2 + 513 : 2;
    }
    ASSERT_GT(cuts.size(), 8u);
    for (const std::uint64_t cut : cuts) {
        SCOPED_TRACE(cut);
        std::fstream(dir_ / "c/recorder.img", std::ios::binary | std::ios::in | std::ios::out).write(image.data(), watched);
        WriteFile(dir_ / "c/recorder.chk", check);
        fs::remove_all(dir_ / "out");
        const Result got = Run("legacy --cache c get -o out", Lpt(",stall=" + std::to_string(cut)));
        EXPECT_EQ(got.status, 1);
        for (const auto& entry : fs::directory_iterator(dir_ / "clean"))
            if (fs::exists(dir_ / "out" / entry.path().filename()))
                EXPECT_EQ(ReadFile(dir_ / "out" / entry.path().filename()), ReadFile(entry.path()));
        ASSERT_EQ(Run("legacy --cache c ls", Lpt()).status, 0);
        const std::string bits = ReadFile(dir_ / "c/recorder.chk");
        std::string cached(watched, '\0');
        std::ifstream(dir_ / "c/recorder.img", std::ios::binary).read(cached.data(), watched);
        for (std::size_t a = 0; a < watched; a += 512)
            if (static_cast<std::uint8_t>(bits[a >> 12]) & (0x80 >> ((a >> 9) & 7)))
                ASSERT_EQ(cached.compare(a, 512, recorder, a, 512), 0) << "page " << a;
    }
}

TEST_F(MurmexLegacy, UsageAndUnreachableRecordersHaveTheirExitStatus) {
    MakeRecorder();
    struct Case {
        const char* args;
        bool withRecorder;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"legacy", true, 2, "legacy needs a command"},
        {"legacy frob", true, 2, "no command frob"},
        {"legacy --usb --port 1 ls", true, 2, "--port 0|1|2|3"},
        {"legacy --port 5 ls", true, 2, "--port 0|1|2|3"},
        {"legacy --cache c get NoSuch.doc", true, 2, "NoSuch.doc"},
        {"legacy dump", true, 2, "needs FILE"},
        {"legacy --cache c ls", false, 1, "no recorder answers"},
        {"legacy --cache c --port 2 ls", true, 1, "no recorder answers"},  // it sits at 0x378
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args, c.withRecorder ? Lpt() : Lpt(",absent"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }

    // A program directory without the card library, then without vexdll.dll.
    fs::create_directories(dir_ / "prog");
    for (const char* file : {"murmex", "vexdll.dll"}) fs::copy_file(tool_.parent_path() / file, dir_ / "prog" / file);
    tool_ = dir_ / "prog/murmex";
    Result r = Run("legacy --usb --cache c ls", Usb());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("DLL Error: No such kvcard.dll"), std::string::npos) << r.err;
    fs::remove(dir_ / "prog" / "vexdll.dll");
    r = Run("legacy --cache c ls", Lpt());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vexdll.dll"), std::string::npos) << r.err;
}

}  // namespace
