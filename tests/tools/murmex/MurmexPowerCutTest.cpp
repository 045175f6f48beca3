// A put through the emulated bridge with the bridge leaving the bus after N
// transfers, for every N until the put completes, as a user pulling the
// cable at any moment would see it. After each cut the card, opened as an
// image, gives both earlier messages back unchanged; a card whose directory
// the cut caught between its erase and its rewrite says so once, and only
// on the run that mends it.
#include "MurmexCliFixture.h"
#include "RecoveryCopy.h"

namespace {

using namespace murmex::test;
namespace fs = std::filesystem;

constexpr const char* kNotice = murmex::kRecoveredDirectoryNotice;
// A put of this file takes well under this many transfers on every layout.
constexpr std::size_t kTransferLimit = 400;

class MurmexPowerCut : public MurmexCli {
protected:
    // base.tmf: a fresh card of `variant` with the two messages that must
    // survive every cut.
    void PrepareCard(const std::string& variant) {
        WriteFile(dir_ / "first.txt", RandomBytes(3000, 1));
        WriteFile(dir_ / "second.doc", RandomBytes(9000, 2));
        WriteFile(dir_ / "big.doc", RandomBytes(70000, 3));
        ASSERT_EQ(Run("format base.tmf --force --variant " + variant).status, 0);
        const Result put = Run("--image base.tmf --two-modes no put first.txt second.doc");
        ASSERT_EQ(put.status, 0) << put.err;
    }

    // Puts big.doc onto a fresh copy of base.tmf (card.tmf) through a bridge
    // that leaves after `transfers` transfers; true when the put completed.
    bool PutCutAfter(std::size_t transfers) {
        fs::copy_file(dir_ / "base.tmf", dir_ / "card.tmf", fs::copy_options::overwrite_existing);
        const std::string bridge =
            "MURMEX_BRIDGE_EMULATOR='" + (dir_ / "card.tmf").string() + ",unplug=" + std::to_string(transfers) + "'";
        const Result put = Run("--bridge --two-modes no put big.doc", bridge);
        EXPECT_LE(put.status, 1) << put.err;
        return put.status == 0;
    }

    // Gets every message of card.tmf into back/ and compares the earlier
    // two (and big.doc when `complete`) with what was put.
    Result GetAndCompare(bool complete) {
        fs::remove_all(dir_ / "back");
        const Result got = Run("--image card.tmf --two-modes no get -o back");
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(ReadFile(dir_ / "back/MsgA001-first.txt"), ReadFile(dir_ / "first.txt"));
        EXPECT_EQ(ReadFile(dir_ / "back/MsgA002-second.doc"), ReadFile(dir_ / "second.doc"));
        if (complete) {
            EXPECT_EQ(ReadFile(dir_ / "back/MsgA003-big.doc"), ReadFile(dir_ / "big.doc"));
        }
        return got;
    }
};

// One variant of each layout family: the alternating system area, the
// in-place one with its link block, and the marker card's block 0.
struct Family {
    const char* variant;
    bool inPlace;  // a cut can catch its directory erased
};

class MurmexPowerCutFamily : public MurmexPowerCut, public ::testing::WithParamInterface<Family> {};

TEST_P(MurmexPowerCutFamily, EveryCutOfAPutThroughTheBridgeKeepsTheEarlierMessages) {
    PrepareCard(GetParam().variant);
    std::size_t restored = 0;
    std::size_t transfers = 1;
    for (; transfers < kTransferLimit && !PutCutAfter(transfers); ++transfers) {
        SCOPED_TRACE("cut after " + std::to_string(transfers) + " transfers");
        // The first look at the card mends it and says so at most once,
        // listing both earlier messages ...
        const Result listed = Run("--image card.tmf --two-modes no ls");
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_NE(listed.out.find("first.txt"), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find("second.doc"), std::string::npos) << listed.out;
        const std::size_t notices = Occurrences(listed.err, kNotice);
        EXPECT_LE(notices, 1u) << listed.err;
        restored += notices;
        // ... and the next finds nothing left to mend.
        EXPECT_EQ(Occurrences(GetAndCompare(false).err, kNotice), 0u);
    }
    ASSERT_LT(transfers, kTransferLimit) << "the put never completed";
    const Result got = GetAndCompare(true);
    EXPECT_EQ(Occurrences(got.err, kNotice), 0u) << got.err;
    if (GetParam().inPlace) {
        EXPECT_GT(restored, 0u) << "no cut fell between the directory's erase and its rewrite";
    } else {
        EXPECT_EQ(restored, 0u) << "the alternating layout keeps its old directory";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, MurmexPowerCutFamily,
                         ::testing::Values(Family{"0xFF000002", false}, Family{"0xFF000021", true},
                                           Family{"0xFF000004", true}),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.variant); });

}  // namespace
