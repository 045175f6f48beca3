/*
 * Copies each selected message off the card into a file of the same decoded name in the PC folder.
 * Run adds up the message lengths as the progress total, then hands the items to DownloadOne one
 * by one until a cancel or a Stop. DownloadOne asks MayReplace, writes through a StagedFile
 * (native header first for voice messages) and leaves the reading to CopyMessage. The running byte
 * count done is passed by reference through all three, and replaceAll_ keeps a "to all" answer
 * from one file to the next.
 */
#include "DownloadJob.h"

#include <algorithm>
#include <vector>

#include "ByteOrder.h"
#include "PcFile.h"
#include "StagedFile.h"
#include "TransferMessages.h"

namespace murmex {

using namespace transfer_text;

namespace {

// Size of every read after the first; the piece buffer is allocated at this size.
constexpr std::uint32_t kPieceBytes = 32768;

}  // namespace

DownloadJob::DownloadJob(CRecorder& recorder, BlockDevice& device, JobFrontEnd& frontEnd,
                         std::vector<std::uint32_t> selection, std::string pcFolder)
    : run_(recorder, device, frontEnd), selection_(std::move(selection)), pcFolder_(std::move(pcFolder)) {}

JobOutcome DownloadJob::Run() {
    run_.FrontEnd().SetCaption("DownLoad");
    std::uint64_t total = 0;
    for (std::uint32_t item : selection_) {
        MessageInfo info;
        // The sum stops at the first message whose information cannot be read, so the total then
        // covers only the messages before it.
        if (!run_.Recorder().GetMessageInfo(ItemFolder(item), ItemSlot(item), info)) break;
        total += info.length;
    }
    run_.Start(total);
    std::uint64_t done = 0;
    for (std::uint32_t item : selection_) {
        if (run_.Cancelled()) break;
        if (DownloadOne(ItemFolder(item), ItemSlot(item), done) == Step::Stop) break;
    }
    return run_.Finish(kNotifyFileListChanged);
}

DownloadJob::Step DownloadJob::DownloadOne(std::uint32_t folder, std::uint32_t slot, std::uint64_t& done) {
    CRecorder& recorder = run_.Recorder();
    MessageCursor cursor;
    MessageInfo info;
    if (!recorder.OpenMessage(folder, slot, run_.Device(), cursor) || !recorder.GetMessageInfo(folder, slot, info)) {
        run_.Error(Format(kNoFileInformation, run_.FolderName(folder).c_str(), static_cast<int>(slot + 1)));
        return Step::Stop;
    }
    const std::string fileName = DecodedFileName(info, names_);
    const std::string path = pcFolder_ + fileName;
    run_.FrontEnd().SetCaption("DownLoad - " + fileName);
    // A file left alone still counts its full length as done, so the bar reaches the end.
    if (!MayReplace(path, info)) {
        done += info.length;
        run_.Progress(done);
        return Step::Next;
    }
    // Until the message is complete the data goes to a file of its own, so
    // the file it replaces is kept when the job stops half way.
    StagedFile file;
    if (!file.Open(path)) {
        // The file is passed over, but not in silence.
        run_.Error(Format(kCannotCreatePcFile, path.c_str()));
        done += info.length;
        run_.Progress(done);
        return Step::Next;
    }
    // The native header goes before the data only when the stored name's lowercased extension is
    // the store's default one and type bit 0x80 (a data message) is clear.
    if (LowerExtension(info.fileName) == recorder.Store().GetDefaultExtension() && !(info.type & 0x80) &&
        !recorder.Store().WriteFileHeader(info.type, info.length, file.File())) {
        run_.Error(Format(kCannotWritePcFile, path.c_str()));
        return Step::Stop;
    }
    const Step step = CopyMessage(info, cursor, file.File(), path, done);
    // Returning before Commit keeps the staged data out of the target path.
    if (step == Step::Stop) return step;
    if (!file.Commit()) {
        run_.Error(Format(kCannotWritePcFile, path.c_str()));
        return Step::Stop;
    }
    SetFileTimesFromStamp(path, info.stamp);
    return step;
}

bool DownloadJob::MayReplace(const std::string& path, const MessageInfo& info) {
    if (!IsRegularFile(path)) return true;
    // Once a "to all" answer was given, no further file is asked about.
    if (replaceAll_) return *replaceAll_;
    const ReplaceAnswer answer =
        run_.FrontEnd().AskReplace({Format(kReplaceQuestion, path.c_str()), path, info.length, info.stamp});
    // Only the "to all" answers are kept; a plain Yes or No is asked again for the next file.
    if (answer == ReplaceAnswer::YesToAll || answer == ReplaceAnswer::NoToAll) replaceAll_ = answer == ReplaceAnswer::YesToAll;
    return answer == ReplaceAnswer::Yes || answer == ReplaceAnswer::YesToAll;
}

DownloadJob::Step DownloadJob::CopyMessage(const MessageInfo& info, MessageCursor& cursor, std::FILE* file,
                                           const std::string& path, std::uint64_t& done) {
    CRecorder& recorder = run_.Recorder();
    std::vector<std::uint8_t> piece(kPieceBytes);
    std::uint32_t copied = 0;
    bool first = true;
    while (copied < info.length) {
        if (run_.Cancelled()) return Step::Stop;
        // The first read takes what is left of the message's first block, capped at the length;
        // later ones take up to 32768. Length 100000 with 20000 left in the first block reads
        // 20000, 32768, 32768, 14464.
        const std::uint32_t want = first ? std::min(recorder.Store().RemainingInBlock(cursor.firstAddress, 0), info.length)
                                         : std::min(kPieceBytes, info.length - copied);
        // A zero request would never advance copied, so it is reported like a failed read.
        if (want == 0 || !recorder.ReadMessage(piece, want, 1, cursor)) {
            run_.DeviceError(Format(kCannotRead, static_cast<unsigned>(cursor.position)));
            return Step::Stop;
        }
        // Leading bytes of the first piece kept out of the file; their count is the little-endian
        // value at its start, capped at the piece.
        std::uint32_t skip = 0;
        if (first && (info.type & 0x80) && want >= 4) {
            // A data message begins with the PC file's name; the file gets only its bytes.
            skip = std::min(ReadLE32(piece, 0), want);
        }
        if (std::fwrite(piece.data() + skip, 1, want - skip, file) != want - skip) {
            run_.Error(Format(kCannotWritePcFile, path.c_str()));
            return Step::Stop;
        }
        // Skipped bytes count too, so copied and done advance by the whole message length.
        copied += want;
        done += want;
        first = false;
        run_.Progress(done);
    }
    return Step::Next;
}

}  // namespace murmex
