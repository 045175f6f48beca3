// murmex CARD fsck: its exit status, its JSON report read back, the answer
// it needs before a repair, and the copy of the card it makes before
// repairing a card in the bridge.
#include <functional>
#include <nlohmann/json.hpp>

#include "MurmexCliFixture.h"

namespace {

using namespace murmex::test;
namespace fs = std::filesystem;

constexpr std::uint64_t kBlock = 16384;  // the variant below
constexpr int kFreeBlock = 40;
constexpr int kBigMessageMiddle = 7;  // a.doc takes blocks 6-8, b.doc block 9
constexpr int kSmallMessage = 9;

class MurmexFsck : public MurmexCli {
protected:
    // A 16 MB card with two data messages.
    void MakeCard() {
        ASSERT_EQ(Run("format card.tmf --force --variant 0xFF000021").status, 0);
        WriteFile(dir_ / "a.doc", RandomBytes(40000, 1));
        WriteFile(dir_ / "b.doc", RandomBytes(3000, 2));
        ASSERT_EQ(Run("--image card.tmf put a.doc b.doc").status, 0);
    }
    void PutBlock(int block, char fill, std::size_t bytes = kBlock) {
        std::fstream io(dir_ / "card.tmf", std::ios::binary | std::ios::in | std::ios::out);
        io.seekp(static_cast<std::streamoff>(block * kBlock));
        io << std::string(bytes, fill);
    }
    std::string Card() { return ReadFile(dir_ / "card.tmf"); }
};

TEST_F(MurmexFsck, ExitStatusSaysCleanProblemsRepairedOrLeft) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* args;
        int status;
        const char* words;   // in what it prints
        int statusAfter;     // of a plain check afterwards
    };
    const Case cases[] = {
        {"clean", [] {}, "fsck", 0, "clean", 0},
        {"found, check only", [this] { PutBlock(kFreeBlock, 'x', 100); }, "fsck", 1,
         "free-not-erased: free block 40 holds data", 1},
        {"all repaired", [this] { PutBlock(kFreeBlock, 'x', 100); }, "fsck --repair --yes", 1,
         "repaired 1 problem(s)", 0},
        {"half repaired",
         [this] {
             PutBlock(kFreeBlock, 'x', 100);
             PutBlock(kBigMessageMiddle, '\xff');
         },
         "fsck --repair --yes", 4, "message-partly-erased", 1},
        {"system area lost", [this] { PutBlock(2, '\xff'); }, "fsck --repair --yes", 4,
         "neither block 2 nor block 3 holds the link table", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCard();
        c.damage();
        const Result r = Run("--image card.tmf " + std::string(c.args));
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.words), std::string::npos) << r.out << r.err;
        EXPECT_EQ(Run("--image card.tmf fsck").status, c.statusAfter);
    }
}

TEST_F(MurmexFsck, JsonReportReadsBackAndRepairKeepsTheIntactMessage) {
    MakeCard();
    PutBlock(kFreeBlock, 'x', 100);
    PutBlock(kSmallMessage, '\xff');
    const Result checked = Run("--image card.tmf fsck --json");
    ASSERT_EQ(checked.status, 1) << checked.err;
    const auto report = nlohmann::json::parse(checked.out);
    EXPECT_EQ(report["variant"], "0xFF000021");
    EXPECT_EQ(report["mounted"], true);
    EXPECT_EQ(report["messages"], 2);
    EXPECT_EQ(report["clean"], false);
    ASSERT_EQ(report["findings"].size(), 2u) << checked.out;
    const auto& erased = report["findings"][0];
    EXPECT_EQ(erased["kind"], "message-erased");
    EXPECT_EQ(erased["folder"], "A");
    EXPECT_EQ(erased["slot"], 2);
    EXPECT_EQ(erased["file"], "MsgA002.mxd");  // its name went with its block
    EXPECT_EQ(erased["blocks"], nlohmann::json::array({kSmallMessage}));
    EXPECT_EQ(erased["repair"], "remove-message");
    const auto& dirty = report["findings"][1];
    EXPECT_EQ(dirty["kind"], "free-not-erased");
    EXPECT_EQ(dirty["blocks"], nlohmann::json::array({kFreeBlock}));
    EXPECT_FALSE(dirty.contains("slot"));

    const Result repaired = Run("--image card.tmf fsck --repair --yes --json");
    ASSERT_EQ(repaired.status, 1) << repaired.err;
    const auto after = nlohmann::json::parse(repaired.out);
    EXPECT_EQ(after["repair"]["repaired"], 2);
    EXPECT_EQ(after["repair"]["backup"], nullptr);
    EXPECT_EQ(after["repair"]["after"]["clean"], true);
    EXPECT_EQ(after["repair"]["after"]["messages"], 1);

    ASSERT_EQ(Run("--image card.tmf get -o back").status, 0);
    EXPECT_EQ(ReadFile(dir_ / "back/MsgA001-a.doc"), ReadFile(dir_ / "a.doc"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "back"), fs::directory_iterator()), 1);
}

// Two messages of one folder that cannot be read at all: removing the first
// moves the later slots up, so the repair must not then remove the slot
// number the second had, which by then holds an intact message.
TEST_F(MurmexFsck, RepairRemovesTwoLostMessagesOfOneFolderAndKeepsTheRest) {
    ASSERT_EQ(Run("format card.tmf --force --variant 0xFF000021").status, 0);
    std::string names;
    for (int i = 1; i <= 4; ++i) {
        WriteFile(dir_ / ("m" + std::to_string(i) + ".doc"), RandomBytes(3000, 10 + i));
        names += " m" + std::to_string(i) + ".doc";
    }
    ASSERT_EQ(Run("--image card.tmf put" + names).status, 0);
    constexpr int kFirstMessageBlock = 6;  // one block each, in order
    PutBlock(kFirstMessageBlock, '\xff');
    PutBlock(kFirstMessageBlock + 2, '\xff');
    const Result repaired = Run("--image card.tmf fsck --repair --yes");
    EXPECT_EQ(repaired.status, 1) << repaired.out << repaired.err;
    EXPECT_NE(repaired.out.find("repaired 2 problem(s)"), std::string::npos) << repaired.out;
    EXPECT_EQ(Run("--image card.tmf fsck").status, 0);
    ASSERT_EQ(Run("--image card.tmf get -o back").status, 0);
    EXPECT_EQ(ReadFile(dir_ / "back/MsgA001-m2.doc"), ReadFile(dir_ / "m2.doc"));
    EXPECT_EQ(ReadFile(dir_ / "back/MsgA002-m4.doc"), ReadFile(dir_ / "m4.doc"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "back"), fs::directory_iterator()), 2);
}

TEST_F(MurmexFsck, JsonNamesAMessageStoredInACodePageInUtf8) {
    ASSERT_EQ(Run("format card.tmf --force --variant 0xFF000021").status, 0);
    WriteFile(dir_ / "\u65e5\u672c.doc", RandomBytes(40000, 3));
    ASSERT_EQ(Run("--image card.tmf put --name-encoding cp932 \u65e5\u672c.doc").status, 0);
    PutBlock(kBigMessageMiddle, '\xff');  // the name, in the first block, stays
    const Result r = Run("--image card.tmf fsck --json");
    ASSERT_EQ(r.status, 1) << r.err;
    const auto report = nlohmann::json::parse(r.out);  // refuses bytes that are not UTF-8
    ASSERT_EQ(report["findings"].size(), 1u) << r.out;
    EXPECT_EQ(report["findings"][0]["file"], "MsgA001-\u65e5\u672c.doc");
}

// "Renée" in code page 1252 reads as valid 932 too: only the code page the
// user names gives the name back.
TEST_F(MurmexFsck, NamesFollowTheChosenCodePage) {
    ASSERT_EQ(Run("format card.tmf --force --variant 0xFF000021").status, 0);
    WriteFile(dir_ / "Ren\u00e9e.doc", RandomBytes(40000, 3));
    ASSERT_EQ(Run("--image card.tmf put --name-encoding cp1252 Ren\u00e9e.doc").status, 0);
    PutBlock(kBigMessageMiddle, '\xff');
    for (const bool chosen : {false, true}) {
        const Result r = Run(std::string("--image card.tmf fsck --json") + (chosen ? " --name-encoding cp1252" : ""));
        ASSERT_EQ(r.status, 1) << r.err;
        const auto report = nlohmann::json::parse(r.out);
        ASSERT_EQ(report["findings"].size(), 1u) << r.out;
        EXPECT_EQ(report["findings"][0]["file"] == "MsgA001-Ren\u00e9e.doc", chosen) << r.out;
    }
    EXPECT_EQ(Run("--image card.tmf fsck --name-encoding no-such-code-page").status, 2);
}

TEST_F(MurmexFsck, RepairNeedsAnAnswerAndChangesNothingWithout) {
    MakeCard();
    PutBlock(kFreeBlock, 'x', 100);
    const std::string before = Card();
    for (const char* args : {"fsck --repair", "fsck --repair --no"}) {
        SCOPED_TRACE(args);
        const Result r = Run("--image card.tmf " + std::string(args));
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_EQ(Card(), before);
    }
    EXPECT_NE(Run("--image card.tmf fsck --repair").err.find("give --yes"), std::string::npos);
}

TEST_F(MurmexFsck, RepairThroughTheBridgeCopiesTheWholeCardFirst) {
    MakeCard();
    PutBlock(kFreeBlock, 'x', 100);
    const std::string before = Card();
    const std::string bridge = "MURMEX_BRIDGE_EMULATOR='" + (dir_ / "card.tmf").string() + "'";
    const Result r = Run("--bridge fsck --repair --yes -o backups", bridge);
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir_ / "backups")) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].filename().string().starts_with("murmex-backup-")) << copies[0];
    EXPECT_NE(r.err.find(copies[0].filename().string()), std::string::npos) << r.err;
    EXPECT_TRUE(ReadFile(copies[0]) == before);
    EXPECT_EQ(Run("--image card.tmf fsck").status, 0);
    EXPECT_EQ(Run("--image " + copies[0].string() + " fsck").status, 1);
}

// A bridge whose card cannot be reached (an empty slot, SmartMedia mode
// refused, reads that come back short) is not a card with a lost system
// area: fsck says what the device says and exits 8, and ls says what failed
// instead of "No error.".
TEST_F(MurmexFsck, ACardThatCannotBeReachedIsNotCheckedButNamed) {
    MakeCard();
    const std::string noCard = "Timeout occurred when waiting MMC/SSFDC card response.\nThere is no MMC/SSFDC card.";
    const struct {
        const char* option;
        std::string says;
    } cases[] = {
        {"nocard", noCard},
        {"refuse-mode=3", noCard},
        {"short", "I/O timeout error.\nDevice is not attached."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string bridge = "MURMEX_BRIDGE_EMULATOR='" + (dir_ / "card.tmf").string() + "," + c.option + "'";
        const Result checked = Run("--bridge fsck", bridge);
        EXPECT_EQ(checked.status, 8) << checked.out << checked.err;
        EXPECT_NE(checked.err.find(c.says), std::string::npos) << checked.err;
        EXPECT_EQ(checked.out.find("system-area-lost"), std::string::npos) << checked.out;
        const Result listed = Run("--bridge ls", bridge);
        EXPECT_EQ(listed.status, 1);
        EXPECT_NE(listed.err.find(c.says), std::string::npos) << listed.err;
        EXPECT_EQ(listed.err.find("No error."), std::string::npos) << listed.err;
    }
}

// A copy of the card that cannot be written stops the repair before it
// starts: exit 1 with the reason, the card as it was.
TEST_F(MurmexFsck, RepairWithoutItsBackupSaysWhyAndLeavesTheCard) {
    MakeCard();
    PutBlock(kFreeBlock, 'x', 100);
    const std::string before = Card();
    const std::string bridge = "MURMEX_BRIDGE_EMULATOR='" + (dir_ / "card.tmf").string() + "'";
    const Result r = Run("--bridge fsck --repair --yes -o /proc/murmex-backups", bridge);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot create a backup file in /proc/murmex-backups; the card is left as it was"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(Card() == before);
}

// Block 0 gone bad: a delete ends with the device's words and leaves the
// card as it was. When block 0 has lost its content as well (here erased
// by hand, as a power cut between its erase and its write leaves it), the
// card is read from the recovery copy the delete left: ls and get work and
// say why the card can only be read, rm and put refuse it, and the repair
// (after its backup, sized from the copy) says the card needs reformatting.
TEST_F(MurmexFsck, ACardWhoseBlockZeroCannotBeRewrittenIsReadFromItsCopy) {
    MakeCard();
    const std::string bridge = "MURMEX_BRIDGE_EMULATOR='" + (dir_ / "card.tmf").string() + ",bad=0'";
    const Result removed = Run("--bridge rm a.doc", bridge);
    EXPECT_EQ(removed.status, 1);
    EXPECT_NE(removed.err.find("Erase fail at SSFDC (bad block)\nCan not update USB system area."), std::string::npos)
        << removed.err;
    EXPECT_NE(Run("--bridge ls", bridge).out.find("a.doc"), std::string::npos);

    PutBlock(0, '\xFF');
    const std::string lost = Card();
    const Result listed = Run("--bridge ls", bridge);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.find("a.doc"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("b.doc"), std::string::npos) << listed.out;
    EXPECT_NE(listed.err.find("can only be read"), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find("needs reformatting"), std::string::npos) << listed.err;
    EXPECT_EQ(Run("--bridge get -o back", bridge).status, 0);
    EXPECT_TRUE(ReadFile(dir_ / "back" / "MsgA001-b.doc") == ReadFile(dir_ / "b.doc"));
    for (const char* change : {"rm b.doc", "put a.doc"}) {
        SCOPED_TRACE(change);
        const Result refused = Run(std::string("--bridge ") + change, bridge);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("can only be read"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.err.find("Can not"), std::string::npos) << "refused before the job: " << refused.err;
    }

    const Result repaired = Run("--bridge fsck --repair --yes -o backups", bridge);
    EXPECT_EQ(repaired.status, 4) << repaired.out << repaired.err;
    EXPECT_NE(repaired.err.find("needs reformatting"), std::string::npos) << repaired.err;
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir_ / "backups")) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(ReadFile(copies[0]) == lost);
    EXPECT_TRUE(Card() == lost);
}

}  // namespace
