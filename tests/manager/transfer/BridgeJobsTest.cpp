// The transfer jobs' failures as the user meets them: the card in an
// emulated USB bridge reached through the card access library, the USB
// access library and the bridge driver, with the emulator's faults (bad
// blocks, a bridge that leaves the bus) behind the errors.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BridgeCard.h"
#include "CardCheck.h"
#include "CardRepair.h"
#include "DeleteJob.h"
#include "DownloadJob.h"
#include "JobTestSupport.h"
#include "TransferMessages.h"
#include "UploadJob.h"

namespace murmex {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The emulator's texts for the two kinds of fault used here.
const std::string kBadBlockErase = "Erase fail at SSFDC (bad block)";
const std::string kBridgeGone = "I/O timeout error.\nDevice is not attached.";

// The job tests' data, free of 0xFF bytes (the card images' helpers have a
// pattern of the same name).
Bytes Data(std::size_t n, std::uint8_t seed) { return test::Pattern(n, seed); }

// No block may belong to two messages.
void ExpectNoSharedBlocks(CRecorder& recorder) {
    std::set<std::uint32_t> seen;
    for (std::uint32_t f = 0; f < recorder.GetFolderCount(); ++f)
        for (std::uint32_t slot = 0; slot < recorder.GetMessageCount(f); ++slot)
            for (std::uint32_t b : ChainBlocks(recorder, recorder.Store().GetFirstBlockAddress(f, slot)))
                EXPECT_TRUE(seen.insert(b).second) << "block " << b << " is in two chains (folder " << f << ", slot "
                                                   << slot << ")";
}

// A 16 MB card with 16 KB blocks whose system and link areas alternate
// between blocks 0/1 and 2/3; messages start at block 6. Folder A holds a
// voice message of three blocks (6, 7, 8) and a data message (block 9).
class JobsOverTheBridge : public ::testing::Test {
protected:
    static constexpr std::uint32_t kBlock = 16384;

    void SetUp() override {
        variant_ = FindVariant(0xFF000001);
        ASSERT_NE(variant_, nullptr);
        image_ = dir_.File("card.tmf");
        MakeFormattedImage(*variant_, image_);
        programDir_ = dir_.SubFolder("program");
        InstallCardModules(programDir_);
        pc_ = dir_.SubFolder("pc");
        out_ = dir_.SubFolder("out");

        voice_ = Data(2 * kBlock + 1000, 1);
        notes_ = Data(700, 2);
        MountedCard card(image_);
        ASSERT_TRUE(card.Mount());
        ASSERT_EQ(AddMessage(card.Recorder(), card.Device(), 0, voice_, 0), 0u);
        ASSERT_EQ(AddMessage(card.Recorder(), card.Device(), 0, DataMessage("notes.txt", notes_), 0x80), 1u);
        ASSERT_TRUE(card.Store().WriteBack());
    }
    void TearDown() override { ::unsetenv("MURMEX_PROGRAM_DIR"); }

    std::unique_ptr<BridgeCard> Plug(const std::string& faults = "") {
        auto card = std::make_unique<BridgeCard>(image_, programDir_, faults);
        EXPECT_TRUE(card->Connected()) << faults;
        return card;
    }

    // The card as the next connect finds it.
    std::unique_ptr<MountedCard> Remount() {
        auto card = std::make_unique<MountedCard>(image_);
        EXPECT_TRUE(card->Mount());
        return card;
    }

    // How many transfers a download of `items` has made when its first piece
    // is done; a bridge that leaves the bus then fails the second piece.
    std::uint64_t TransfersAtFirstPiece(const std::vector<std::uint32_t>& items) {
        auto card = Plug();
        TempDir scratch;
        ScriptedFrontEnd fe;
        std::uint64_t at = 0;
        fe.onProgress = [&](const ScriptedFrontEnd::Figures& f) {
            if (f.done > 0 && at == 0) at = card->Transfers();
        };
        DownloadJob(card->Recorder(), card->Device(), fe, items, scratch.Folder()).Run();
        EXPECT_GT(at, 0u);
        return at;
    }

    std::string PcFile(const std::string& name, const Bytes& bytes) const {
        WriteFileBytes(pc_ + name, bytes);
        return pc_ + name;
    }

    TempDir dir_;
    const VariantDescriptor* variant_ = nullptr;
    std::string image_;
    std::string programDir_;
    std::string pc_;
    std::string out_;
    Bytes voice_;
    Bytes notes_;
};

enum class Job { Download, Upload, Delete };
enum class Fault {
    None,
    UnplugAfterFirstPiece,  // the bridge leaves the bus during a download
    BadFirstVoiceBlock7,    // block 7, the voice message's second block
    BadBlock11,             // the second block the next upload takes
    BadSystemSpares,        // blocks 2 and 3: the link table cannot be written
    BadSystemBlocks,        // blocks 0 and 1: the directory cannot be written
};

// Each failure reaches the user as its message (behind the device's error
// text where the card failed), and stops the job or only the one item, as
// the job says. The card stays in one piece either way.
TEST_F(JobsOverTheBridge, FailuresReachTheUserAndStopWhereTheJobSays) {
    struct Case {
        const char* name;
        Job job;
        Fault fault;
        std::vector<std::uint32_t> slots;  // download, delete: slots of folder A
        std::vector<std::string> files;    // upload: big.mxd (3 blocks), small.txt, huge.txt (17 MB)
        std::vector<std::string> messages;
        std::set<std::string> downloaded;  // download: the files in the PC folder afterwards
        std::uint32_t inFolderA;           // upload, delete: messages in A at the next connect
    };
    const Case cases[] = {
        {"download of a slot that is empty stops the job", Job::Download, Fault::None, {0, 5, 1}, {},
         {"Can not found file infomation from USB (Folder A, Message 006)"}, {"MsgA001.mxd"}, 2},
        {"download read error stops the job and keeps no part", Job::Download, Fault::UnplugAfterFirstPiece, {0, 1}, {},
         {kBridgeGone + "\nCan not read from USB (00004000)"}, {}, 2},
        {"upload write error ends only that file", Job::Upload, Fault::BadBlock11, {}, {"big.mxd", "small.txt"},
         {kBadBlockErase + "\nCan not write to USB (00004000)"}, {}, 4},
        {"upload write-back failure stops the job", Job::Upload, Fault::BadSystemSpares, {}, {"small.txt", "big.mxd"},
         {kBadBlockErase + "\nCan not update USB system area."}, {}, 2},
        // Blocks 10 to 1023 are free: 1014 blocks of 16K.
        {"upload too big for the card stops the job", Job::Upload, Fault::None, {}, {"huge.txt", "small.txt"},
         {"Can not make file infomation to USB (Folder A, Free Memory 16224K)"}, {}, 2},
        // Once while totalling, once on reaching it, by then moved down a slot.
        {"delete of a slot that is empty stops the job", Job::Delete, Fault::None, {0, 5, 1}, {},
         {"Can not found file infomation from USB (Folder A, Message 006)",
          "Can not found file infomation from USB (Folder A, Message 005)"},
         {}, 1},
        {"delete erase error ends only that message", Job::Delete, Fault::BadFirstVoiceBlock7, {0, 1}, {},
         {kBadBlockErase + "\nCan not write to USB (0001C000)"}, {}, 0},
        // The directory goes first and loses the message; the link table,
        // which cannot be written, keeps its erased blocks (no entry reaches them).
        {"delete write-back failure", Job::Delete, Fault::BadSystemSpares, {0}, {},
         {kBadBlockErase + "\nCan not update USB system area."}, {}, 1},
        // Nothing is erased before the directory is written: both stay whole.
        {"delete whose directory cannot be written stops at once", Job::Delete, Fault::BadSystemBlocks, {0, 1}, {},
         {kBadBlockErase + "\nCan not update USB system area."}, {}, 2},
    };
    const Bytes big = MxdFile("MXDS", Data(2 * kBlock + 500, 3));
    const Bytes small = Data(300, 4);
    const Bytes base = ReadFileBytes(image_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(image_, base);
        fs::remove_all(out_);
        fs::create_directories(out_);
        std::vector<std::uint32_t> items;
        for (std::uint32_t slot : c.slots) items.push_back(ItemData(0, slot));
        std::string faults;
        switch (c.fault) {
            case Fault::None: break;
            case Fault::UnplugAfterFirstPiece: faults = "unplug=" + std::to_string(TransfersAtFirstPiece(items)); break;
            case Fault::BadFirstVoiceBlock7: faults = "bad=7"; break;
            case Fault::BadBlock11: faults = "bad=11"; break;
            case Fault::BadSystemSpares: faults = "bad=2,bad=3"; break;
            case Fault::BadSystemBlocks: faults = "bad=0,bad=1"; break;
        }
        std::vector<std::string> paths;
        for (const std::string& name : c.files) {
            if (name == "big.mxd") paths.push_back(PcFile(name, big));
            if (name == "small.txt") paths.push_back(PcFile(name, small));
            if (name == "huge.txt") {
                paths.push_back(PcFile(name, {}));
                fs::resize_file(paths.back(), 17u << 20);
            }
        }

        ScriptedFrontEnd fe;
        JobOutcome outcome;
        {
            auto card = Plug(faults);
            CRecorder& rec = card->Recorder();
            switch (c.job) {
                case Job::Download: outcome = DownloadJob(rec, card->Device(), fe, items, out_).Run(); break;
                case Job::Upload: outcome = UploadJob(rec, card->Device(), fe, paths, 0).Run(); break;
                case Job::Delete: outcome = DeleteJob(rec, card->Device(), fe, items).Run(); break;
            }
        }
        EXPECT_TRUE(outcome.errors);
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(fe.messages, c.messages);
        EXPECT_EQ(fe.ended.size(), 1u);

        if (c.job == Job::Download) {
            std::set<std::string> names;
            for (const auto& [name, bytes] : FilesIn(out_)) names.insert(name);
            EXPECT_EQ(names, c.downloaded);
            if (names.count("MsgA001.mxd")) {
                EXPECT_EQ(ReadFileBytes(out_ + "MsgA001.mxd"), MxdFile("MXDS", voice_));
            }
        }
        auto card = Remount();
        CRecorder& rec = card->Recorder();
        EXPECT_EQ(rec.GetMessageCount(0), c.inFolderA);
        ExpectNoSharedBlocks(rec);
        if (c.job == Job::Delete && c.inFolderA == 2) {
            EXPECT_EQ(ReadMessageData(rec, card->Device(), 0, 0), voice_);
            EXPECT_EQ(ReadMessageData(rec, card->Device(), 0, 1), DataMessage("notes.txt", notes_));
        }
        if (c.job == Job::Upload && c.inFolderA == 4) {
            // The message the card refused keeps its recorded length and
            // blocks; the file after it goes up whole.
            MessageInfo info;
            ASSERT_TRUE(rec.GetMessageInfo(0, 2, info));
            EXPECT_EQ(info.length, big.size() - 4);
            EXPECT_EQ(ChainBlocks(rec, rec.Store().GetFirstBlockAddress(0, 2)).size(), 3u);
            EXPECT_EQ(ReadMessageData(rec, card->Device(), 0, 3), DataMessage("small.txt", small));
        }
    }
}

// A download that stops half way (the bridge gone, or Cancel) leaves no
// part of the message behind, and a file it was to replace stays as it was,
// bytes, time and permissions.
TEST_F(JobsOverTheBridge, DownloadThatStopsKeepsTheFileItWasToReplace) {
    enum class Stop { ReadError, Cancel };
    struct Case {
        const char* name;
        Stop stop;
        bool replacing;
    };
    const Case cases[] = {
        {"read error, new file", Stop::ReadError, false},
        {"read error, replacing", Stop::ReadError, true},
        {"cancel, new file", Stop::Cancel, false},
        {"cancel, replacing", Stop::Cancel, true},
    };
    const std::vector<std::uint32_t> items = {ItemData(0, 0), ItemData(0, 1)};
    const std::string unplug = "unplug=" + std::to_string(TransfersAtFirstPiece(items));
    const std::string target = out_ + "MsgA001.mxd";
    const Bytes old = {'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out_);
        fs::create_directories(out_);
        if (c.replacing) {
            WriteFileBytes(target, old);
            SetLocalWriteTime(target, 2001, 2, 3, 4, 5, 6);
            ::chmod(target.c_str(), 0640);
        }
        ScriptedFrontEnd fe;
        fe.defaultAnswer = true;
        JobOutcome outcome;
        {
            auto card = Plug(c.stop == Stop::ReadError ? unplug : "");
            if (c.stop == Stop::Cancel)
                fe.onProgress = [&](const ScriptedFrontEnd::Figures& f) {
                    if (f.done > 0) card->Recorder().CancelFlag() = 1;
                };
            outcome = DownloadJob(card->Recorder(), card->Device(), fe, items, out_).Run();
        }
        EXPECT_EQ(outcome.cancelled, c.stop == Stop::Cancel);
        EXPECT_EQ(fe.messages.size(), c.stop == Stop::ReadError ? 1u : 0u);
        EXPECT_EQ(fe.questions.size(), c.replacing ? 1u : 0u);
        if (c.replacing) {
            EXPECT_EQ(FilesIn(out_), (std::map<std::string, Bytes>{{"MsgA001.mxd", old}}));
            EXPECT_EQ(LastWriteSeconds(target), LocalSeconds(2001, 2, 3, 4, 5, 6));
            struct stat st {};
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0640u);
        } else {
            EXPECT_TRUE(FilesIn(out_).empty());
        }
    }
}

// Cancel stops a delete between messages: the one under way is freed
// whole, the next stays, and the card is written back.
TEST_F(JobsOverTheBridge, CancelledDeleteFinishesTheMessageUnderWay) {
    std::uint32_t freeBefore = 0;
    ScriptedFrontEnd fe;
    JobOutcome outcome;
    {
        auto card = Plug();
        freeBefore = card->Recorder().Store().GetFreeBlockCount();
        fe.onProgress = [&](const ScriptedFrontEnd::Figures& f) {
            if (f.done > 0) card->Recorder().CancelFlag() = 1;
        };
        outcome = DeleteJob(card->Recorder(), card->Device(), fe, {ItemData(0, 0), ItemData(0, 1)}).Run();
    }
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.errors);
    EXPECT_TRUE(fe.messages.empty());
    auto card = Remount();
    CRecorder& rec = card->Recorder();
    ASSERT_EQ(rec.GetMessageCount(0), 1u);
    EXPECT_EQ(ReadMessageData(rec, card->Device(), 0, 0), DataMessage("notes.txt", notes_));
    EXPECT_EQ(rec.Store().GetFreeBlockCount(), freeBefore + 3);
    const Bytes erased(kBlock, 0xFF);
    for (std::uint32_t block : {6u, 7u, 8u}) {
        Bytes data(kBlock);
        ASSERT_TRUE(card->Device().ReadBlock(block * kBlock, data));
        EXPECT_EQ(data, erased) << "block " << block;
    }
}

// Cards that rewrite their system and link blocks in place, with the block a
// job must rewrite gone bad (the emulator fails its erase and programming).
// The job ends with the device's error and the card lists what it did; the
// card check says the block may need the card reformatted. When the card
// has also lost the block's content (the power went between its erase and
// its write, and the block went bad), the card mounts read-only from the
// recovery copy: every message it lists downloads whole, a delete or an
// upload changes nothing, and the repair says the card needs reformatting.
class UnwritableSystemArea : public ::testing::Test {
protected:
    enum class Work { Delete, Upload };
    struct Case {
        const char* name;
        std::uint32_t code;
        Work job;
        std::uint32_t badBlock;
        bool copyHoldsTheJob;  // whether the copy of that block lists the job's result
    };

    void Prepare(const Case& c) {
        v_ = FindVariant(c.code);
        ASSERT_NE(v_, nullptr);
        image_ = dir_.File("card.tmf");
        MakeFormattedImage(*v_, image_);
        if (programDir_.empty()) {
            programDir_ = dir_.SubFolder("program");
            InstallCardModules(programDir_);
        }
        voice_ = Data(2 * v_->blockSize + 1000, 1);
        notes_ = DataMessage("notes.txt", Data(700, 2));
        small_ = Data(300, 3);
        WriteFileBytes(dir_.File("small.txt"), small_);
        MountedCard card(image_);
        ASSERT_TRUE(card.Mount());
        ASSERT_TRUE(AddMessage(card.Recorder(), card.Device(), 0, voice_, 0));
        ASSERT_TRUE(AddMessage(card.Recorder(), card.Device(), 0, notes_, 0x80));
        ASSERT_TRUE(card.Store().WriteBack());
    }

    JobOutcome Run(Work job, CRecorder& recorder, BlockDevice& device, ScriptedFrontEnd& fe) {
        if (job == Work::Delete) return DeleteJob(recorder, device, fe, {ItemData(0, 0)}).Run();
        return UploadJob(recorder, device, fe, {dir_.File("small.txt")}, 0).Run();
    }

    std::vector<Bytes> After(const Case& c) const {
        if (!c.copyHoldsTheJob) return {voice_, notes_};
        if (c.job == Work::Delete) return {notes_};
        return {voice_, notes_, DataMessage("small.txt", small_)};
    }

    // The job through the bridge with the power cut as the bad block is
    // written, after its erase.
    void CutAtTheWriteOf(const Case& c) {
        const Bytes base = ReadFileBytes(image_);
        std::vector<CutDevice::Op> ops;
        {
            BridgeCard card(image_, programDir_, "");
            CutDevice watch(card.Device(), CutDevice::kNever);
            ASSERT_TRUE(card.MountOver(watch));
            ScriptedFrontEnd fe;
            ASSERT_FALSE(Run(c.job, card.Recorder(), watch, fe).errors);
            ops = watch.Ops();
        }
        WriteFileBytes(image_, base);
        const auto write = std::find_if(ops.begin(), ops.end(), [&](const CutDevice::Op& op) {
            return !op.erase && op.address == c.badBlock * v_->blockSize;
        });
        ASSERT_NE(write, ops.end());
        BridgeCard card(image_, programDir_, "");
        CutDevice cut(card.Device(), static_cast<std::uint64_t>(write - ops.begin()));
        ASSERT_TRUE(card.MountOver(cut));
        ScriptedFrontEnd fe;
        EXPECT_TRUE(Run(c.job, card.Recorder(), cut, fe).errors);
    }

    // What the card lists, each message read back whole.
    static std::multiset<Bytes> Listed(BridgeCard& card) {
        std::multiset<Bytes> listed;
        CRecorder& rec = card.Recorder();
        for (std::uint32_t f = 0; f < rec.GetFolderCount(); ++f)
            for (std::uint32_t slot = 0; slot < rec.GetMessageCount(f); ++slot) {
                const auto data = ReadMessageData(rec, card.Device(), f, slot);
                EXPECT_TRUE(data) << "folder " << f << " slot " << slot;
                if (data) listed.insert(*data);
            }
        return listed;
    }

    static std::multiset<Bytes> AsSet(const std::vector<Bytes>& messages) { return {messages.begin(), messages.end()}; }

    Bytes Data(std::size_t n, std::uint8_t seed) const { return test::Pattern(n, seed); }

    TempDir dir_;
    const VariantDescriptor* v_ = nullptr;
    std::string image_;
    std::string programDir_;
    Bytes voice_;
    Bytes notes_;
    Bytes small_;
};

TEST_F(UnwritableSystemArea, JobsEndWithTheErrorAndTheCardStaysReadable) {
    const Case cases[] = {
        {"directory of a 16 MB card, delete", 0xFF000021, Work::Delete, 0, true},
        {"link table of a 16 MB card, upload", 0xFF000021, Work::Upload, 2, false},
        {"directory of a 4 MB card, upload", 0xFF000023, Work::Upload, 0, true},
        {"block 0 of a marker card, delete", 0xFF000003, Work::Delete, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c);
        ASSERT_FALSE(HasFailure());
        const std::string bad = "bad=" + std::to_string(c.badBlock);
        const Bytes base = ReadFileBytes(image_);

        // The block refuses its erase: the job ends with the device's words,
        // and the card keeps the system area it had.
        {
            BridgeCard card(image_, programDir_, bad);
            ASSERT_TRUE(card.Connected());
            ScriptedFrontEnd fe;
            EXPECT_TRUE(Run(c.job, card.Recorder(), card.Device(), fe).errors);
            EXPECT_EQ(fe.messages, std::vector<std::string>{kBadBlockErase + "\nCan not update USB system area."});
        }
        {
            BridgeCard card(image_, programDir_, bad);
            ASSERT_TRUE(card.Connected());
            EXPECT_FALSE(card.Recorder().Store().IsReadOnly());
            EXPECT_EQ(Listed(card), AsSet({voice_, notes_}));
            // The check tells the copy the block never received from one
            // left behind a finished rewrite.
            CMessageStore checked;
            FixedTwoModeAnswer yes;
            const CheckReport report = MountAndCheck(checked, card.Device(), yes);
            const auto copy = std::find_if(report.findings.begin(), report.findings.end(),
                                           [](const Finding& f) { return f.kind == FindingKind::RecoveryCopy; });
            ASSERT_NE(copy, report.findings.end());
            EXPECT_NE(copy->text.find("never received"), std::string::npos) << copy->text;
            EXPECT_NE(copy->text.find("needs reformatting"), std::string::npos) << copy->text;
        }

        // The block lost its content as well.
        WriteFileBytes(image_, base);
        CutAtTheWriteOf(c);
        ASSERT_FALSE(HasFailure());
        const Bytes cut = ReadFileBytes(image_);
        BridgeCard card(image_, programDir_, bad);
        ASSERT_TRUE(card.Connected());
        CRecorder& rec = card.Recorder();
        ASSERT_TRUE(rec.Store().IsReadOnly());
        EXPECT_NE(rec.Store().ReadOnlyReason().find("needs reformatting"), std::string::npos);
        EXPECT_EQ(Listed(card), AsSet(After(c)));

        std::vector<std::uint32_t> all;
        for (std::uint32_t f = 0; f < rec.GetFolderCount(); ++f)
            for (std::uint32_t slot = 0; slot < rec.GetMessageCount(f); ++slot) all.push_back(ItemData(f, slot));
        const std::string out = dir_.SubFolder("out-" + std::to_string(&c - cases));
        ScriptedFrontEnd got;
        EXPECT_FALSE(DownloadJob(rec, card.Device(), got, all, out).Run().errors);
        EXPECT_EQ(FilesIn(out).size(), After(c).size());

        for (Work job : {Work::Delete, Work::Upload}) {
            ScriptedFrontEnd fe;
            EXPECT_TRUE(Run(job, rec, card.Device(), fe).errors);
        }
        CMessageStore checked;
        FixedTwoModeAnswer yes;
        const CheckReport report = MountAndCheck(checked, card.Device(), yes);
        const RepairOutcome repair = RepairCard(checked, card.Device(), report);
        EXPECT_EQ(repair.repaired, 0u);
        ASSERT_EQ(repair.failures.size(), 1u);
        EXPECT_NE(repair.failures[0].find("needs reformatting"), std::string::npos) << repair.failures[0];
        EXPECT_EQ(ReadFileBytes(image_), cut) << "the read-only card was changed";
    }
}

}  // namespace
}  // namespace murmex
