// A put through the emulated bridge with the bridge leaving the bus after N
// transfers, as a user pulling the cable would see it, at a few cut points
// of each layout family: at the start, in the middle of the data, and (where
// the system area is rewritten in place) between its erase and its rewrite.
// After each cut the card, opened as an image, gives both earlier messages
// back unchanged; a card whose directory the cut caught between its erase
// and its rewrite says so once, and only on the run that mends it. Every
// other cut point is swept in process (transfer_cut_sweep_test).
#include "MurmexCliFixture.h"
#include "RecoveryCopy.h"

namespace {

using namespace murmex::test;
namespace fs = std::filesystem;

constexpr const char* kNotice = murmex::kRecoveredDirectoryNotice;
// A put of this file takes well under this many transfers on every layout.
constexpr std::size_t kTransferLimit = 400;
// The in-place rewrite of the directory lies this close to the put's end.
constexpr std::size_t kRewriteWithin = 40;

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

TEST_P(MurmexPowerCutFamily, CutsOfAPutThroughTheBridgeKeepTheEarlierMessages) {
    PrepareCard(GetParam().variant);
    // The fewest transfers the whole put takes.
    std::size_t low = 1, high = kTransferLimit;
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (PutCutAfter(mid)) high = mid;
        else low = mid + 1;
    }
    const std::size_t whole = low;
    ASSERT_LT(whole, kTransferLimit) << "the put never completed";

    // The first look at a cut card mends it and says so at most once,
    // listing both earlier messages; the next finds nothing left to mend.
    const auto checkCut = [&](std::size_t transfers) {
        SCOPED_TRACE("cut after " + std::to_string(transfers) + " transfers");
        EXPECT_FALSE(PutCutAfter(transfers));
        const Result listed = Run("--image card.tmf --two-modes no ls");
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_NE(listed.out.find("first.txt"), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find("second.doc"), std::string::npos) << listed.out;
        const std::size_t notices = Occurrences(listed.err, kNotice);
        EXPECT_LE(notices, 1u) << listed.err;
        EXPECT_EQ(Occurrences(GetAndCompare(false).err, kNotice), 0u);
        return notices;
    };
    checkCut(1);
    checkCut(whole / 2);
    // From the end backwards to the first cut that catches the directory
    // between its erase and its rewrite (the alternating layout: a few cuts
    // before its last erase).
    const std::size_t within = GetParam().inPlace ? kRewriteWithin : 3;
    std::size_t restored = 0;
    for (std::size_t n = whole - 1; n + within >= whole && restored == 0 && !HasFailure(); --n)
        restored += checkCut(n);
    if (GetParam().inPlace) {
        EXPECT_EQ(restored, 1u) << "no cut fell between the directory's erase and its rewrite";
    } else {
        EXPECT_EQ(restored, 0u) << "the alternating layout keeps its old directory";
    }

    ASSERT_TRUE(PutCutAfter(whole));
    const Result got = GetAndCompare(true);
    EXPECT_EQ(Occurrences(got.err, kNotice), 0u) << got.err;
}

INSTANTIATE_TEST_SUITE_P(Layouts, MurmexPowerCutFamily,
                         ::testing::Values(Family{"0xFF000002", false}, Family{"0xFF000021", true},
                                           Family{"0xFF000004", true}),
                         [](const ::testing::TestParamInfo<Family>& info) { return std::string(info.param.variant); });

}  // namespace
