// The murmex tool as a user runs it: the built program on real card images.
#include "MurmexCliFixture.h"

namespace {

using namespace murmex::test;
namespace fs = std::filesystem;

// Round trip through folder B: put, list as JSON and as a table, get everything back, then remove
// one message.
TEST_F(MurmexCli, FilesGoOnTheCardAndComeBackByteForByte) {
    ASSERT_EQ(Run("format card.tmf --variant 0xFF000013").status, 0);
    // The "MXDL" prefix makes this file a message (type 1); report.doc goes on as a PC file (type
    // 128) under the name MsgB002-report.doc, with its own name kept for display.
    WriteFile(dir_ / "voice.mxd", "MXDL" + RandomBytes(20000, 1));
    WriteFile(dir_ / "report.doc", RandomBytes(70000, 2));
    ASSERT_EQ(Run("--image card.tmf put voice.mxd report.doc --folder B").status, 0);

    const Result ls = Run("--image card.tmf ls --json");
    ASSERT_EQ(ls.status, 0) << ls.err;
    // Checked as substrings, so key order and spacing in the JSON output must stay exactly as
    // written here.
    EXPECT_NE(ls.out.find("\"variant\":\"0xFF000013\",\"block_size\":8192,\"blocks\":512"), std::string::npos) << ls.out;
    EXPECT_NE(ls.out.find("{\"folder\":\"B\",\"slot\":0,\"file_name\":\"MsgB001.mxd\",\"display_name\":\"MsgB001.mxd\","
                          "\"type\":1,\"length\":20000,\"seconds\":40,"),
              std::string::npos)
        << ls.out;
    EXPECT_NE(ls.out.find("\"file_name\":\"MsgB002-report.doc\",\"display_name\":\"report.doc\",\"type\":128"),
              std::string::npos);

    // The lower-case "b" still selects folder B.
    const Result table = Run("--image card.tmf ls --folder b");
    EXPECT_NE(table.out.find("report.doc"), std::string::npos);
    EXPECT_NE(table.out.find("PC File"), std::string::npos);
    EXPECT_NE(table.out.find("2 File(s), "), std::string::npos) << table.out;

    // Naming no files gets every message on the card into back/.
    ASSERT_EQ(Run("--image card.tmf get -o back").status, 0);
    EXPECT_EQ(ReadFile(dir_ / "back/MsgB001.mxd"), ReadFile(dir_ / "voice.mxd"));
    EXPECT_EQ(ReadFile(dir_ / "back/MsgB002-report.doc"), ReadFile(dir_ / "report.doc"));

    ASSERT_EQ(Run("--image card.tmf rm B:1").status, 0);
    const Result after = Run("--image card.tmf ls --json");
    // rm counts from 1, so B:1 removed voice.mxd; report.doc moves up to slot 0 and is renamed
    // MsgB001-report.doc.
    EXPECT_NE(after.out.find("{\"folder\":\"B\",\"slot\":0,\"file_name\":\"MsgB001-report.doc\""), std::string::npos)
        << after.out;
}

TEST_F(MurmexCli, ReplacingAnExistingFileNeedsAYes) {
    ASSERT_EQ(Run("format card.tmf --variant 0xFF000001").status, 0);
    WriteFile(dir_ / "a.txt", "card copy");
    ASSERT_EQ(Run("--image card.tmf put a.txt").status, 0);
    fs::create_directories(dir_ / "pc");
    WriteFile(dir_ / "pc/MsgA001-a.txt", "mine");

    // --no keeps an existing file without asking, and still exits 0.
    EXPECT_EQ(Run("--image card.tmf get -o pc --no").status, 0);
    EXPECT_EQ(ReadFile(dir_ / "pc/MsgA001-a.txt"), "mine");
    const Result asked = Run("--image card.tmf get -o pc");  // no terminal: kept, and said so
    EXPECT_EQ(ReadFile(dir_ / "pc/MsgA001-a.txt"), "mine");
    EXPECT_NE(asked.err.find("already exists."), std::string::npos);
    // --yes replaces the existing file.
    EXPECT_EQ(Run("--image card.tmf get MsgA001-a.txt -o pc --yes").status, 0);
    EXPECT_EQ(ReadFile(dir_ / "pc/MsgA001-a.txt"), "card copy");
    // A file made read-only is kept even with a yes (and for root), and the
    // user is told.
    WriteFile(dir_ / "pc/MsgA001-a.txt", "mine");
    fs::permissions(dir_ / "pc/MsgA001-a.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const Result readOnly = Run("--image card.tmf get MsgA001-a.txt -o pc --yes");
    // Refusing to replace the read-only file makes get exit 1 and name the path.
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_NE(readOnly.err.find("Can not create file : pc/MsgA001-a.txt"), std::string::npos) << readOnly.err;
    EXPECT_EQ(ReadFile(dir_ / "pc/MsgA001-a.txt"), "mine");
}

TEST_F(MurmexCli, AnUnmarkedCardAsksAboutRecordModes) {
    ASSERT_EQ(Run("format card.tmf --variant 0xFF000003 --unmarked").status, 0);
    const Result unasked = Run("--image card.tmf info");
    // With neither answer given, info stops with exit 2 and asks.
    EXPECT_EQ(unasked.status, 2);
    EXPECT_NE(unasked.err.find("Is this recoder have two record mode(SP/LP)?"), std::string::npos);
    // "yes" and "no" read the same image as two different variants.
    EXPECT_NE(Run("--image card.tmf --two-modes yes info --json").out.find("\"variant\":\"0xFF000003\""),
              std::string::npos);
    EXPECT_NE(Run("--image card.tmf --two-modes no info --json").out.find("\"variant\":\"0xFF000005\""),
              std::string::npos);
}

TEST_F(MurmexCli, FailuresGiveTheirExitStatusAndText) {
    ASSERT_EQ(Run("format card.tmf --variant 0xFF000008 --bad-blocks 7,9").status, 0);
    WriteFile(dir_ / "x.txt", "x");
    WriteFile(dir_ / "small.tmf", std::string(1000, '\xff'));
    // 4 << 20 bytes of zeros has an accepted card size but no recognisable content; five.tmf is 5
    // MB of 0xFF, which is not an accepted size.
    WriteFile(dir_ / "junk.tmf", std::string(4 << 20, '\x00'));
    WriteFile(dir_ / "five.tmf", std::string(5 << 20, '\xff'));
    struct Case {
        const char* args;
        int status;
        const char* text;
    } cases[] = {
        {"", 2, "usage:"},
        {"--bogus ls", 2, "unknown option --bogus"},
        {"ls", 2, "needs either --image FILE or --bridge"},
        {"--image card.tmf put", 2, "put needs at least one FILE"},
        {"--image card.tmf put nothere.txt", 2, "not a file: nothere.txt"},
        {"--image card.tmf get MsgA042.mxd", 2, "no such message: MsgA042.mxd"},
        {"--image card.tmf ls --folder Z", 2, "no folder named Z"},
        {"--image card.tmf --two-modes maybe info", 2, "--two-modes takes yes or no"},
        {"format new.tmf --variant 0xFF000010", 2, "unknown variant"},
        {"format card.tmf --variant 0xFF000008", 1, "it exists"},
        {"format new.tmf --variant 0xFF000008 --bad-blocks 3", 2, "outside the message blocks"},
        {"--image missing.tmf ls", 1, "Card image missing.tmf: cannot open"},
        {"--image small.tmf ls", 1, "smaller than 4 MB"},
        {"--image five.tmf ls", 1, "5242880 bytes is not the size of a card (4, 8, 16 or 32 MB)"},
        {"--image junk.tmf ls", 1, "Flash memory data recognition failed."},
        {"--image card.tmf put x.txt --folder D", 2, "no folder named D"},
        {"--image card.tmf ls --name-encoding UTF-16", 2, "--name-encoding UTF-16 is no encoding names can be kept in"},
        {"--image card.tmf put x.txt --name-encoding no-such-code-page", 2, "no-such-code-page is no encoding"},
    };
    // Usage errors exit 2 and other failures exit 1, and each names its cause in stderr.
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << c.args << "\n" << r.err;
        // A card image is no USB device, and its errors do not say so.
        if (c.status == 1 && std::string(c.args).starts_with("--image")) {
            EXPECT_EQ(r.err.find("USB"), std::string::npos) << r.err;
        }
    }
    // Neither refused format created new.tmf.
    EXPECT_FALSE(fs::exists(dir_ / "new.tmf"));
}

TEST_F(MurmexCli, AFullFolderStopsTheUploadWithExitStatusOne) {
    ASSERT_EQ(Run("format card.tmf --variant 0xFF000008").status, 0);
    std::string files;
    // A hundred files, one more than folder C takes.
    for (int i = 0; i < 100; ++i) {
        const std::string name = "n" + std::to_string(i) + ".txt";
        WriteFile(dir_ / name, name);
        files += " " + name;
    }
    const Result r = Run("--image card.tmf put" + files + " --folder C");
    // The upload stops with exit 1 at the file that finds C full.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Out of message."), std::string::npos);
    // The 99 files put before that stay on the card.
    EXPECT_NE(Run("--image card.tmf ls").out.find("99 File(s)"), std::string::npos);
}

}  // namespace
