// The recovery copy that guards in-place rewrites of the system area: its
// block format against hostile headers, and what a card looks like after a
// cut at each step of a write-back that uses it.
#include <algorithm>
#include <functional>
#include <memory>

#include "ByteOrder.h"
#include "CardCheck.h"
#include "CardRepair.h"
#include "Crc32.h"
#include "RecoveryCopy.h"
#include "ScratchCard.h"

namespace murmex::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A system block's worth of content with a few pages of data.
Bytes SomeContent(std::uint32_t blockSize) {
    Bytes content(blockSize, 0xFF);
    const Bytes data = Pattern(3 * 512 + 40, 7);
    std::copy(data.begin(), data.end(), content.begin());
    content[blockSize - 1] = 0x12;  // a lone byte in the last page
    return content;
}

TEST(RecoveryCopyFormat, HostileHeadersAreNotTakenForACopy) {
    const VariantDescriptor& v = *FindVariant(0xFF000021);
    const std::uint32_t at = 1000 * v.blockSize;
    const Bytes content = SomeContent(v.blockSize);
    const auto good = EncodeRecoveryCopy({v.code, v.blockSize, 2, 77}, content);
    ASSERT_TRUE(good);
    const DecodedCopy back = DecodeRecoveryCopy(*good, at);
    ASSERT_EQ(back.state, CopyState::Valid);
    EXPECT_TRUE(back.content == content);
    EXPECT_EQ(back.header.targetBlock, 2u);
    EXPECT_EQ(back.header.sequence, 77u);
    EXPECT_EQ((*good)[40], 0xFF) << "a detection must never take a copy for a system block";

    const auto reencoded = [&](RecoveryCopyHeader h) { return *EncodeRecoveryCopy(h, content); };
    const auto poked = [&](std::size_t offset, std::uint8_t value) {
        Bytes b = *good;
        b[offset] = value;
        return b;
    };
    struct Case {
        const char* what;
        Bytes block;
        std::uint32_t address;
        CopyState expected;
    };
    const Case cases[] = {
        {"magic changed", poked(3, 'x'), at, CopyState::NotACopy},
        {"header field changed under its CRC", poked(16, 3), at, CopyState::NotACopy},
        {"page mask changed under the CRC", poked(24, 0xFF), at, CopyState::NotACopy},
        {"a content byte changed", poked(600, 0x00), at, CopyState::Torn},
        {"second half never written", [&] { Bytes b = *good; std::fill(b.begin() + 1024, b.end(), 0xFF); return b; }(), at,
         CopyState::Torn},
        {"variant with alternating copies", reencoded({0xFF000002, 16384, 2, 1}), at, CopyState::NotACopy},
        {"unknown variant", reencoded({0xFF000031, 16384, 2, 1}), at, CopyState::NotACopy},
        {"block size not the variant's", Bytes(*EncodeRecoveryCopy({v.code, 8192, 2, 1}, std::span(content).first(8192))), at,
         CopyState::NotACopy},
        {"target is a message block", reencoded({v.code, v.blockSize, 6, 1}), at, CopyState::NotACopy},
        {"copy inside the reserved blocks", *good, 4 * v.blockSize, CopyState::NotACopy},
        {"copy past the card", *good, v.blockCount * v.blockSize, CopyState::NotACopy},
        {"copy not on a block boundary", *good, at + 512, CopyState::NotACopy},
        {"marker copy of a block other than 0", reencoded({0xFF000004, 16384, 1, 1}), at, CopyState::NotACopy},
        {"shorter than a block", Bytes(good->begin(), good->begin() + 4096), at, CopyState::NotACopy},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeRecoveryCopy(c.block, c.address).state, c.expected) << c.what;

    // Content without an erased page leaves no room for the header.
    EXPECT_FALSE(EncodeRecoveryCopy({v.code, v.blockSize, 0, 1}, Bytes(v.blockSize, 0x00)));
}

// Headers that pass their own CRC because whoever changed them signed them
// again: only the bounds behind the CRC keep them out.
TEST(RecoveryCopyFormat, ResignedHeadersAreBoundedByTheirVariant) {
    const auto resigned = [](Bytes block, std::size_t at, std::uint32_t value) {
        WriteLE32(block, at, value);
        WriteLE32(block, 32, crc::Crc32(std::span<const std::uint8_t>(block).first(32)));
        return block;
    };
    struct Case {
        const char* what;
        std::uint32_t code;
        std::size_t field;  // header offset re-written, or 0 for none
        std::uint32_t value;
        std::uint32_t copyBlock;  // where the copy lies; 0: block 1000 of the card
        CopyState expected;
    };
    const VariantDescriptor& big = *FindVariant(0xFF000021);
    const VariantDescriptor& small = *FindVariant(0xFF000023);
    const Case cases[] = {
        {"mask claims every page", big.code, 24, 0xFFFFFFFF, 0, CopyState::NotACopy},
        {"mask claims the page past an 8 KB block", small.code, 24, (1u << 16) | 0x7, 0, CopyState::NotACopy},
        {"mask claims every page of an 8 KB block", small.code, 24, 0xFFFF, 0, CopyState::NotACopy},
        {"target just below the message blocks", big.code, 16, big.FirstAllocatable() - 1, 0, CopyState::NotACopy},
        {"target is the card's last block", big.code, 16, big.blockCount - 1, 0, CopyState::NotACopy},
        {"copy just below the message blocks", big.code, 0, 0, big.FirstAllocatable() - 1, CopyState::NotACopy},
        {"copy in the card's last block", big.code, 0, 0, big.blockCount - 1, CopyState::Valid},
        {"copy in the last block of an 8 KB card", small.code, 0, 0, small.blockCount - 1, CopyState::Valid},
        {"copy just past an 8 KB card", small.code, 0, 0, small.blockCount, CopyState::NotACopy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VariantDescriptor& v = *FindVariant(c.code);
        const Bytes content = SomeContent(v.blockSize);
        const auto good = EncodeRecoveryCopy({v.code, v.blockSize, 2, 9}, content);
        ASSERT_TRUE(good);
        const Bytes block = c.field ? resigned(*good, c.field, c.value) : *good;
        const std::uint32_t at = (c.copyBlock ? c.copyBlock : std::min(1000u, v.blockCount - 1)) * v.blockSize;
        const DecodedCopy decoded = DecodeRecoveryCopy(block, at);
        EXPECT_EQ(decoded.state, c.expected);
        if (c.expected == CopyState::Valid) {
            EXPECT_TRUE(decoded.content == content);
        }
    }
}

// Hands everything to the card; once armed, write or erase number `cutAt`
// (counted from the arming) fails, a write after programming `tornBytes` of
// its data, and so does every later one.
class CutDevice : public BlockDevice {
public:
    explicit CutDevice(BlockDevice& inner) : inner_(inner) {}
    void Arm(std::size_t cutAt, std::size_t tornBytes) {
        armed_ = true;
        cutAt_ = cutAt;
        tornBytes_ = tornBytes;
    }
    int ReadBlock(std::uint32_t address, std::span<std::uint8_t> buffer) override { return inner_.ReadBlock(address, buffer); }
    int WriteBlock(std::uint32_t address, std::span<const std::uint8_t> data) override {
        const bool cutHere = armed_ && ops_ == cutAt_;
        if (Powered()) return inner_.WriteBlock(address, data);
        if (cutHere && tornBytes_) {
            Bytes partial(data.begin(), data.end());
            std::fill(partial.begin() + static_cast<std::ptrdiff_t>(tornBytes_), partial.end(), 0xFF);
            inner_.WriteBlock(address, partial);
        }
        return 0;
    }
    int EraseBlock(std::uint32_t address) override { return Powered() && inner_.EraseBlock(address); }
    int SetCardSize(int megabytes) override { return inner_.SetCardSize(megabytes); }
    std::uint32_t GetBlockBytes() const override { return inner_.GetBlockBytes(); }
    std::string GetErrorText() override { return "The card lost power."; }

private:
    bool Powered() { return !armed_ || ops_++ < cutAt_; }
    BlockDevice& inner_;
    bool armed_ = false;
    std::size_t cutAt_ = 0;
    std::size_t tornBytes_ = 0;
    std::size_t ops_ = 0;
};

std::vector<VariantDescriptor> InPlaceVariants() {
    return VariantsWhere([](const VariantDescriptor& v) { return v.writeBack == WriteBackScheme::InPlace; });
}

class RecoveryCut : public ::testing::TestWithParam<VariantDescriptor> {
protected:
    void SetUp() override {
        CRecorder recorder;
        ASSERT_TRUE(MountCard(recorder, *card_));
        ASSERT_TRUE(AddMessage(recorder, card_->Device(), 0, kept_));
        ASSERT_TRUE(recorder.Store().WriteBack());
    }

    // Adds a message, then writes the system area back with the power cut
    // at the write-back's write or erase number `cutAt`. Returns the block
    // of the recovery copy (from an uncut write-back's first erase).
    std::uint32_t AddWithCutAt(std::size_t cutAt, std::size_t tornBytes = 0) {
        CRecorder recorder;
        CutDevice cut(card_->Device());
        TracingDevice trace(cut);
        EXPECT_TRUE(MountCard(recorder, *card_, &trace));
        EXPECT_TRUE(AddMessage(recorder, trace, 0, added_));
        const std::size_t before = trace.log.size();
        cut.Arm(cutAt, tornBytes);
        EXPECT_FALSE(recorder.Store().WriteBack());
        EXPECT_GT(trace.log.size(), before);
        return trace.log[before].address / GetParam().blockSize;
    }

    std::size_t WriteBackOps() const { return GetParam().IsDvr() ? 10 : 5; }

    // Mounts, reads every message back, and says how many there are.
    std::uint32_t MountAndCount(CRecorder& recorder, std::vector<std::string>* notices = nullptr) {
        if (notices) recorder.Store().SetNoticeHook([notices](const std::string& text) { notices->push_back(text); });
        EXPECT_TRUE(MountCard(recorder, *card_));
        EXPECT_TRUE(ReadWhole(recorder, card_->Device(), 0, 0, kept_.size()) == kept_);
        const std::uint32_t count = recorder.GetMessageCount(0);
        if (count == 2) {
            EXPECT_TRUE(ReadWhole(recorder, card_->Device(), 0, 1, added_.size()) == added_);
        }
        return count;
    }

    CheckReport Check() {
        CMessageStore store;
        card_->Reconnect();
        ScriptedAnswer yes;
        return MountAndCheck(store, card_->Device(), yes);
    }

    static std::size_t CopyFindings(const CheckReport& r, RepairAction action) {
        return static_cast<std::size_t>(std::count_if(r.findings.begin(), r.findings.end(), [&](const Finding& f) {
            return f.kind == FindingKind::RecoveryCopy && f.repair == action;
        }));
    }

    std::unique_ptr<ScratchCard> card_ = std::make_unique<ScratchCard>(GetParam());
    const Bytes kept_ = Pattern(GetParam().blockSize + 300, 1);
    const Bytes added_ = Pattern(700, 2);
};

// A cut inside the copy's own write (the target untouched) and a cut just
// before the copy's erase (the target rewritten): the card mounts as it was
// before, or after, the write-back without restoring anything; the check
// names the copy, its repair or the next write-back erases it.
TEST_P(RecoveryCut, ACopyLeftBesideAnIntactTargetIsClearedAndNeverRestored) {
    struct Case {
        const char* what;
        std::size_t cutAt;
        std::size_t tornBytes;
        std::uint32_t messages;
        bool repair;  // erase the copy by repair, else by the next write-back
    };
    const Case cases[] = {
        {"torn while written", 1, 1024, 1, true},
        {"torn while written, then another write-back", 1, 1024, 1, false},
        {"cut before its erase", WriteBackOps() - 1, 0, 2, true},
        {"cut before its erase, then another write-back", WriteBackOps() - 1, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        card_ = std::make_unique<ScratchCard>(GetParam());
        SetUp();
        const std::uint32_t copy = AddWithCutAt(c.cutAt, c.tornBytes);
        EXPECT_FALSE(card_->BlockErased(copy));
        CRecorder recorder;
        std::vector<std::string> notices;
        EXPECT_EQ(MountAndCount(recorder, &notices), c.messages);
        EXPECT_TRUE(notices.empty()) << "restored a copy beside an intact block";

        const CheckReport found = Check();
        EXPECT_EQ(CopyFindings(found, RepairAction::EraseBlocks), 1u);
        if (c.repair) {
            CMessageStore store;
            ScriptedAnswer yes;
            card_->Reconnect();
            const CheckReport report = MountAndCheck(store, card_->Device(), yes);
            const RepairOutcome outcome = RepairCard(store, card_->Device(), report);
            EXPECT_TRUE(outcome.failures.empty());
        } else {
            ASSERT_TRUE(MountCard(recorder, *card_));
            ASSERT_TRUE(recorder.Store().WriteBack());
        }
        EXPECT_TRUE(card_->BlockErased(copy));
        EXPECT_EQ(CopyFindings(Check(), RepairAction::EraseBlocks), 0u);
        CRecorder after;
        EXPECT_EQ(MountAndCount(after), c.messages);
    }
}

// A cut between the target's erase and its write: mount puts the copy back
// (saying so once), erases it and any torn copy, and the card check, which
// only reads, offers the same.
TEST_P(RecoveryCut, ATargetLostBetweenEraseAndWriteComesBackFromItsCopy) {
    const std::size_t targetWrite = 3;  // erase copy, write copy, erase target, write target
    const std::uint32_t copy = AddWithCutAt(targetWrite);
    const std::uint32_t s = GetParam().blockSize;
    // A torn copy from some earlier cut, lower on the card.
    const auto torn = EncodeRecoveryCopy({GetParam().code, s, 0, 1}, SomeContent(s));
    Bytes tornBlock = *torn;
    tornBlock[700] ^= 0x55;
    card_->PutBlock(copy - 1, tornBlock);

    const CheckReport report = Check();
    EXPECT_FALSE(report.mounted);
    EXPECT_EQ(CopyFindings(report, RepairAction::RestoreCopy), 1u);
    EXPECT_EQ(CopyFindings(report, RepairAction::None), 1u) << "the torn copy";
    EXPECT_FALSE(card_->BlockErased(copy)) << "the check wrote to the card";

    CRecorder recorder;
    std::vector<std::string> notices;
    EXPECT_EQ(MountAndCount(recorder, &notices), GetParam().IsDvr() ? 1u : 2u);
    EXPECT_EQ(notices, std::vector<std::string>{kRecoveredDirectoryNotice});
    EXPECT_TRUE(card_->BlockErased(copy));
    EXPECT_TRUE(card_->BlockErased(copy - 1));
    CRecorder again;
    notices.clear();
    MountAndCount(again, &notices);
    EXPECT_TRUE(notices.empty());
}

INSTANTIATE_TEST_SUITE_P(InPlace, RecoveryCut, ::testing::ValuesIn(InPlaceVariants()), VariantName);

}  // namespace
}  // namespace murmex::test
