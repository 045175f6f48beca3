// Power cuts at every write and erase of a delete (the first, middle or last
// message of a folder, or several at once) and of an upload, on every
// layout, with the card in an emulated bridge reached through the card
// access library, the USB access library and the bridge driver. After each
// cut every directory entry still leads to its own message whole: the card
// check finds nothing worse than blocks no entry reaches, every message that
// was not being deleted reads back byte for byte, and a second job on the
// cut card (another upload, another delete) works and keeps them all.
//
// Between cut points only the blocks a run changed are put back.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BridgeCard.h"
#include "CardCheck.h"
#include "DeleteJob.h"
#include "JobTestSupport.h"
#include "UploadJob.h"

namespace murmex {
namespace {

using namespace test;

// Message data free of 0xFF bytes (the card images' helpers have a pattern
// of the same name).
Bytes Data(std::size_t n, std::uint8_t seed) { return test::Pattern(n, seed); }

enum class Job { RmFirst, RmMiddle, RmLast, RmSeveral, Put };

const char* JobName(Job job) {
    switch (job) {
        case Job::RmFirst: return "RmFirst";
        case Job::RmMiddle: return "RmMiddle";
        case Job::RmLast: return "RmLast";
        case Job::RmSeveral: return "RmSeveral";
        case Job::Put: return "Put";
    }
    return "";
}

// What the card may list after a job: every message of `kept`, and any of `maybe`.
struct Expected {
    std::vector<Bytes> kept;
    std::vector<Bytes> maybe;
};

std::string Findings(const CheckReport& report) {
    std::string text;
    for (const Finding& f : report.findings) text += std::string("\n  ") + FindingKindName(f.kind) + ": " + f.text;
    return text;
}

// Blocks no entry reaches, spare or recovery copies of the system area,
// and a system area that its recovery copy brings back.
bool NothingWorseThanUnreachedBlocks(const CheckReport& report) {
    const bool restorable = std::any_of(report.findings.begin(), report.findings.end(), [](const Finding& f) {
        return f.repair == RepairAction::RestoreCopy;
    });
    return std::all_of(report.findings.begin(), report.findings.end(), [&](const Finding& f) {
        switch (f.kind) {
            case FindingKind::LostChain:
            case FindingKind::FreeNotErased:
            case FindingKind::SpareCopy:
            case FindingKind::RecoveryCopy: return true;
            case FindingKind::SystemAreaLost: return restorable;
            default: return false;
        }
    });
}

// A connect to the card image that keeps what it changes, to be undone.
struct Visit {
    explicit Visit(const std::string& image) : card(std::make_unique<MountedCard>(image)) {}
    bool Mount() {
        journal = std::make_unique<JournalDevice>(card->Device());
        return card->Mount(journal.get());
    }
    std::unique_ptr<MountedCard> card;
    std::unique_ptr<JournalDevice> journal;
};

// A fresh card of the variant with three messages in folder A (a voice
// message of three blocks, a data message, a voice message of two) and a
// data message in folder B; an upload puts a voice message of three blocks
// and a small data file to "All".
class CutSweep : public ::testing::TestWithParam<std::tuple<std::uint32_t, Job>> {
protected:
    void SetUp() override {
        v_ = FindVariant(std::get<0>(GetParam()));
        ASSERT_NE(v_, nullptr);
        image_ = dir_.File("card.tmf");
        MakeFormattedImage(*v_, image_);
        programDir_ = dir_.SubFolder("program");
        InstallCardModules(programDir_);
        pc_ = dir_.SubFolder("pc");

        const std::uint32_t s = v_->blockSize;
        base_ = {Data(2 * s + 300, 1), DataMessage("notes.txt", Data(s / 2, 2)), Data(s + 600, 3),
                 DataMessage("memo.txt", Data(700, 4))};
        MountedCard card(image_);
        ASSERT_TRUE(card.Mount());
        for (std::size_t i = 0; i < base_.size(); ++i)
            ASSERT_TRUE(AddMessage(card.Recorder(), card.Device(), i < 3 ? 0 : 1, base_[i], i % 2 ? 0x80 : 0));
        ASSERT_TRUE(card.Store().WriteBack());

        big_ = Data(3 * s - 100, 5);
        small_ = Data(200, 6);
        after_ = Data(s + 1000, 7);
        WriteFileBytes(pc_ + "big" + (v_->speechWav ? ".wav" : ".mxd"), NativeFile(*v_, big_));
        WriteFileBytes(pc_ + "small.txt", small_);
        WriteFileBytes(pc_ + "after.txt", after_);
    }
    void TearDown() override { ::unsetenv("MURMEX_PROGRAM_DIR"); }

    std::vector<std::uint32_t> Doomed(Job job) const {
        switch (job) {
            case Job::RmFirst: return {ItemData(0, 0)};
            case Job::RmMiddle: return {ItemData(0, 1)};
            case Job::RmLast: return {ItemData(0, 2)};
            case Job::RmSeveral: return {ItemData(0, 0), ItemData(0, 2), ItemData(1, 0)};
            case Job::Put: return {};
        }
        return {};
    }

    // After a cut (or, with `whole`, after the whole job).
    Expected AfterTheJob(Job job, bool whole = false) const {
        const std::vector<Bytes> uploads = {big_, DataMessage("small.txt", small_)};
        if (job == Job::Put) {
            if (!whole) return {base_, uploads};
            Expected e{base_, {}};
            e.kept.insert(e.kept.end(), uploads.begin(), uploads.end());
            return e;
        }
        Expected e;
        const std::vector<std::uint32_t> doomed = Doomed(job);
        const std::uint32_t places[] = {ItemData(0, 0), ItemData(0, 1), ItemData(0, 2), ItemData(1, 0)};
        for (std::size_t i = 0; i < base_.size(); ++i)
            if (!std::count(doomed.begin(), doomed.end(), places[i])) e.kept.push_back(base_[i]);
            else if (!whole) e.maybe.push_back(base_[i]);
        return e;
    }

    JobOutcome Run(Job job, CRecorder& recorder, BlockDevice& device, ScriptedFrontEnd& fe) {
        if (job != Job::Put) return DeleteJob(recorder, device, fe, Doomed(job)).Run();
        const std::string big = pc_ + "big" + (v_->speechWav ? ".wav" : ".mxd");
        return UploadJob(recorder, device, fe, {big, pc_ + "small.txt"}, 0).Run();
    }

    // Runs the job through the bridge with the power cut at write or erase
    // `cutAt`; returns what it asked for. `journal` keeps what it changed.
    std::vector<CutDevice::Op> RunCut(Job job, std::uint64_t cutAt, std::unique_ptr<JournalDevice>& journal) {
        BridgeCard card(image_, programDir_, "");
        EXPECT_TRUE(card.Connected());
        journal = std::make_unique<JournalDevice>(card.Device());
        CutDevice cut(*journal, cutAt);
        EXPECT_TRUE(card.MountOver(cut));
        ScriptedFrontEnd fe;
        const JobOutcome outcome = Run(job, card.Recorder(), cut, fe);
        if (cutAt == CutDevice::kNever) {
            EXPECT_FALSE(outcome.errors) << fe.messages.front();
        }
        return cut.Ops();
    }

    // Every listed message reads back as one that may be there, and every
    // one that must be there is.
    void ExpectListing(MountedCard& card, const Expected& e) {
        std::multiset<Bytes> listed;
        std::set<std::uint32_t> blocks;
        CRecorder& rec = card.Recorder();
        for (std::uint32_t f = 0; f < rec.GetFolderCount(); ++f)
            for (std::uint32_t slot = 0; slot < rec.GetMessageCount(f); ++slot) {
                const auto data = ReadMessageData(rec, card.Device(), f, slot);
                if (!data) {
                    ADD_FAILURE() << "folder " << f << " slot " << slot << " does not read back";
                    continue;
                }
                listed.insert(*data);
                for (std::uint32_t b : ChainBlocks(rec, rec.Store().GetFirstBlockAddress(f, slot)))
                    EXPECT_TRUE(blocks.insert(b).second) << "block " << b << " is in two chains";
            }
        for (const Bytes& k : e.kept) {
            const auto it = listed.find(k);
            if (it == listed.end()) {
                ADD_FAILURE() << "a message of " << k.size() << " bytes is gone";
                continue;
            }
            listed.erase(it);
        }
        for (const Bytes& m : e.maybe)
            if (const auto it = listed.find(m); it != listed.end()) listed.erase(it);
        EXPECT_TRUE(listed.empty()) << listed.size() << " listed messages are none that may be there";
    }

    // Where the card lists a message with these contents.
    std::optional<std::uint32_t> Find(MountedCard& card, const Bytes& data) {
        CRecorder& rec = card.Recorder();
        for (std::uint32_t f = 0; f < rec.GetFolderCount(); ++f)
            for (std::uint32_t slot = 0; slot < rec.GetMessageCount(f); ++slot)
                if (ReadMessageData(rec, card.Device(), f, slot) == data) return ItemData(f, slot);
        return std::nullopt;
    }

    // A second job on the cut card, then the card as the next connect finds it.
    void SecondJob(bool upload, const Expected& cut, std::vector<Visit>& visits) {
        SCOPED_TRACE(upload ? "another upload" : "another delete");
        Expected e = cut;
        ScriptedFrontEnd fe;
        Visit& job = visits.emplace_back(image_);
        ASSERT_TRUE(job.Mount());
        if (upload) {
            UploadJob(job.card->Recorder(), job.card->StoreDevice(), fe, {pc_ + "after.txt"}, 0).Run();
            e.kept.push_back(DataMessage("after.txt", after_));
        } else {
            const auto victim = Find(*job.card, e.kept.front());
            ASSERT_TRUE(victim);
            DeleteJob(job.card->Recorder(), job.card->StoreDevice(), fe, {*victim}).Run();
            e.kept.erase(e.kept.begin());
        }
        EXPECT_TRUE(fe.messages.empty()) << fe.messages.front();
        Visit& next = visits.emplace_back(image_);
        ASSERT_TRUE(next.Mount());
        ExpectListing(*next.card, e);
    }

    CheckReport CheckImage() {
        CMessageStore store;
        CCardDevice device;
        device.SetCardImageMode(true);
        EXPECT_TRUE(device.ConnectImage(image_));
        FixedTwoModeAnswer yes;
        return MountAndCheck(store, device, yes);
    }

    static void UndoAll(std::vector<Visit>& visits, const std::string& image) {
        for (auto it = visits.rbegin(); it != visits.rend(); ++it)
            if (it->journal) it->journal->Undo(image);
        visits.clear();
    }

    TempDir dir_;
    const VariantDescriptor* v_ = nullptr;
    std::string image_;
    std::string programDir_;
    std::string pc_;
    std::vector<Bytes> base_;
    Bytes big_;
    Bytes small_;
    Bytes after_;
};

TEST_P(CutSweep, EveryEntryLeadsToItsOwnMessageAtEveryCut) {
    const Job job = std::get<1>(GetParam());
    std::unique_ptr<JournalDevice> jobJournal;
    const std::vector<CutDevice::Op> ops = RunCut(job, CutDevice::kNever, jobJournal);
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(ops.empty());
    {
        const CheckReport done = CheckImage();
        EXPECT_TRUE(done.Clean()) << "after the whole job" << Findings(done);
        Visit whole(image_);
        ASSERT_TRUE(whole.Mount());
        ExpectListing(*whole.card, AfterTheJob(job, true));
    }
    jobJournal->Undo(image_);

    const Expected expected = AfterTheJob(job);
    for (std::uint64_t k = 0; k < ops.size() && !HasFailure(); ++k) {
        SCOPED_TRACE("power cut at write/erase " + std::to_string(k) + " of " + std::to_string(ops.size()));
        RunCut(job, k, jobJournal);
        const CheckReport report = CheckImage();
        EXPECT_TRUE(NothingWorseThanUnreachedBlocks(report)) << Findings(report);

        std::vector<Visit> visits;
        Visit& cut = visits.emplace_back(image_);
        ASSERT_TRUE(cut.Mount()) << "the card no longer mounts";
        ExpectListing(*cut.card, expected);
        // Each second job starts from the cut card.
        for (bool upload : {true, false}) {
            std::vector<Visit> second;
            SecondJob(upload, expected, second);
            UndoAll(second, image_);
        }
        UndoAll(visits, image_);
        jobJournal->Undo(image_);
    }
    std::printf("[ cut sweep ] %s %s: %zu cut points\n", VariantCodeText(v_->code).c_str(), JobName(job), ops.size());
}

std::vector<std::uint32_t> AllCodes() {
    std::vector<std::uint32_t> codes;
    for (const VariantDescriptor& v : AllVariants()) codes.push_back(v.code);
    return codes;
}

INSTANTIATE_TEST_SUITE_P(
    AllVariants, CutSweep,
    ::testing::Combine(::testing::ValuesIn(AllCodes()),
                       ::testing::Values(Job::RmFirst, Job::RmMiddle, Job::RmLast, Job::RmSeveral, Job::Put)),
    [](const ::testing::TestParamInfo<std::tuple<std::uint32_t, Job>>& info) {
        return VariantCodeText(std::get<0>(info.param)).substr(2) + "_" + JobName(std::get<1>(info.param));
    });

}  // namespace
}  // namespace murmex
