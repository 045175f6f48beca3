#include "UploadJob.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <memory>

#include "ByteOrder.h"
#include "MarkerLength.h"
#include "MxdFile.h"
#include "PcFile.h"
#include "TransferMessages.h"
#include "TrueSpeechDriver.h"
#include "WaveFile.h"

namespace murmex {

using namespace transfer_text;

namespace {

constexpr std::uint32_t kPieceBytes = 32768;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The prefix that keeps a data message's PC file name: its own length
// (4 + name + NUL) little-endian, the name, a NUL.
std::vector<std::uint8_t> NamePrefix(const std::string& name) {
    std::vector<std::uint8_t> prefix(4 + name.size() + 1, 0);
    WriteLE32(prefix, 0, static_cast<std::uint32_t>(prefix.size()));
    std::memcpy(prefix.data() + 4, name.data(), name.size());
    return prefix;
}

// What keeps a native file from being the voice it claims to be, in the
// user's terms; empty when nothing does. An MXD file must carry one of the
// six magics; a speech-format WAV a True Speech record the recorder plays.
// The file is left where it was.
std::string NativeFileProblem(std::FILE* file, bool speechWav) {
    const long at = std::ftell(file);
    std::string problem;
    if (speechWav) {
        WaveFormat format;
        std::uint32_t length = 0;
        if (WaveHeaderReader(file, format, length)) problem = acm::TrueSpeechDriver::Mismatch(format);
    } else {
        std::array<std::uint8_t, kMxdMagicBytes> magic{};
        if (std::fread(magic.data(), 1, magic.size(), file) != magic.size() || !TypeCodeForMagic(magic))
            problem = "not an MXD file";
    }
    std::fseek(file, at, SEEK_SET);
    return problem;
}

}  // namespace

struct UploadJob::Source {
    // A job that stops after converting must not leave the copy behind.
    ~Source() {
        file.reset();
        if (!temporaryPath.empty()) std::remove(temporaryPath.c_str());
    }

    std::string path;
    std::string name;
    std::uint64_t fileLength = 0;
    FilePtr file;
    std::string temporaryPath;  // the converted copy, removed when done
    std::vector<std::uint8_t> prefix;
    MessageInfo info;
};

UploadJob::UploadJob(CRecorder& recorder, BlockDevice& device, JobFrontEnd& frontEnd, std::vector<std::string> paths,
                     std::uint32_t folderSelection, NativeFileConverter* converter)
    : run_(recorder, device, frontEnd),
      paths_(std::move(paths)),
      folderSelection_(folderSelection),
      converter_(converter) {}

JobOutcome UploadJob::Run() {
    run_.FrontEnd().SetCaption("UpLoad");
    for (const std::string& path : paths_)
        if (const auto length = FileLength(path)) total_ += *length;
    run_.Start(total_);
    for (const std::string& path : paths_) {
        if (run_.Cancelled()) break;
        if (!IsRegularFile(path)) continue;
        if (UploadOne(path) == Step::Stop) break;
    }
    return run_.Finish(kNotifyRecorderListChanged);
}

// Opens the file and works out the message it makes: type, length, prefix.
bool UploadJob::OpenSource(const std::string& path, Source& s) {
    CMessageStore& store = run_.Recorder().Store();
    const std::string extension = LowerExtension(s.name);
    const bool native = extension == store.GetDefaultExtension();
    s.file.reset(std::fopen(path.c_str(), "rb"));
    if (!s.file) {
        run_.Error(Format(kCannotReadPcFile, path.c_str()));
        return false;
    }
    if (!native) {
        s.prefix = NamePrefix(names_.Encode(s.name));
        const std::uint64_t length = s.prefix.size() + s.fileLength;
        // Longer than any card: creation then fails with the free space shown.
        s.info.length = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(length);
        s.info.type = 0x80;
        return true;
    }
    const bool speechWav = store.GetVariant() && store.GetVariant()->speechWav;
    if (const std::string problem = NativeFileProblem(s.file.get(), speechWav); !problem.empty()) {
        // A speech-format record the recorder cannot play is refused, not
        // converted: the conversion reads it no better.
        run_.Error(Format(kTypeMismatch, (path + " (" + problem + ")").c_str()));
        return false;
    }
    if (auto header = store.ReadFileHeader(s.file.get())) {
        s.info.type = header->type;
        s.info.length = header->length;
        return true;
    }
    if (extension == "wav" && converter_) {
        // A WAV of another format is converted to the card's speech format first.
        s.file.reset();
        s.temporaryPath = converter_->Convert(path);
        if (!s.temporaryPath.empty()) {
            s.file.reset(std::fopen(s.temporaryPath.c_str(), "rb"));
            if (s.file) {
                if (auto header = store.ReadFileHeader(s.file.get())) {
                    s.info.type = header->type;
                    s.info.length = header->length;
                    total_ += header->length;
                    total_ -= std::min<std::uint64_t>(total_, s.fileLength);
                    run_.SetTotal(total_);
                    s.fileLength = header->length;
                    return true;
                }
            }
        }
        s.file.reset();
        if (!s.temporaryPath.empty()) std::remove(s.temporaryPath.c_str());
        s.temporaryPath.clear();
    }
    run_.Error(Format(kTypeMismatch, path.c_str()));
    return false;
}

// The target folder: the fixed one, or with "All" the first with room from
// where the last search ended. The picture folder only takes the recorder's own.
std::optional<std::uint32_t> UploadJob::ChooseFolder() {
    CMessageStore& store = run_.Recorder().Store();
    auto hasRoom = [&](std::uint32_t f) { return store.GetMessageCount(f) < store.GetSlotCount(f); };
    if (folderSelection_ != kAllFolders) {
        const std::uint32_t f = folderSelection_ - 1;
        return hasRoom(f) ? std::optional(f) : std::nullopt;
    }
    const bool pictureFolder = store.GetVariant() && store.GetVariant()->pictureFolder;
    for (std::uint32_t f = searchStart_; f < store.GetFolderCount(); ++f) {
        if (pictureFolder && f == 3) continue;
        if (hasRoom(f)) {
            searchStart_ = f;
            return f;
        }
    }
    return std::nullopt;
}

UploadJob::Step UploadJob::UploadOne(const std::string& path) {
    CRecorder& recorder = run_.Recorder();
    Source source;
    source.path = path;
    source.name = BaseName(path);
    source.fileLength = FileLength(path).value_or(0);
    source.info.stamp = LastWriteStamp(path);
    auto countAsDone = [&] {
        finished_ += source.fileLength;
        run_.Progress(finished_);
    };
    if (!OpenSource(path, source)) {
        countAsDone();
        return Step::Next;
    }
    // A cancel while the file was converted: no message is made for it.
    if (run_.Cancelled()) return Step::Stop;
    if (!KeepsWhole(source)) {
        run_.Error(Format(kCannotKeepWhole, path.c_str()));
        countAsDone();
        return Step::Next;
    }
    const auto folder = ChooseFolder();
    if (!folder) {
        run_.Error(Text(kOutOfMessage));
        return Step::Stop;
    }
    if (!recorder.CreateMessage(*folder, source.info)) {
        run_.Error(Format(kCannotMakeFileInformation, run_.FolderName(*folder).c_str(),
                          static_cast<int>(recorder.GetFreeBytes() / 1024)));
        return Step::Stop;
    }
    MessageCursor cursor;
    if (!recorder.OpenMessage(*folder, source.info.slot, run_.Device(), cursor)) {
        run_.Error(Format(kNoFileInformation, run_.FolderName(*folder).c_str(), static_cast<int>(source.info.slot + 1)));
        return Step::Stop;
    }
    run_.FrontEnd().SetCaption("UpLoad - " + DecodedFileName(source.info, names_));
    WritePieces(source, cursor);
    if (!recorder.Store().WriteBack()) {
        run_.DeviceError(Text(kCannotUpdateSystemArea));
        return Step::Stop;
    }
    source.file.reset();
    countAsDone();
    return Step::Next;
}

// Whether the card gives the message back with all its bytes: on the marker
// format its last block must not make the length scan stop early. Reads the
// message's tail (the name prefix, then the file from where it stands) and
// leaves the file where it was. A file that cannot be read here is left to
// the writing, which reports it.
bool UploadJob::KeepsWhole(Source& s) {
    const VariantDescriptor* variant = run_.Recorder().Store().GetVariant();
    const std::uint32_t count = variant ? MarkerScannedTailBytes(*variant, s.info.length) : 0;
    if (count == 0) return true;
    const std::uint32_t prefixBytes = static_cast<std::uint32_t>(s.prefix.size());
    const std::uint32_t from = s.info.length - count;
    std::vector<std::uint8_t> tail(count);
    std::uint32_t at = 0;
    for (; from + at < prefixBytes && at < count; ++at) tail[at] = s.prefix[from + at];
    const long dataStart = std::ftell(s.file.get());
    const std::uint32_t fileOffset = from + at - prefixBytes;
    bool read = dataStart >= 0 && std::fseek(s.file.get(), dataStart + static_cast<long>(fileOffset), SEEK_SET) == 0 &&
                std::fread(tail.data() + at, 1, count - at, s.file.get()) == count - at;
    read = std::fseek(s.file.get(), dataStart, SEEK_SET) == 0 && read;
    return !read || MarkerKeepsWhole(tail);
}

// Writes the message piece by piece. After a cancel, a PC file that came up
// short or a piece the card refused, the rest is only allocated, so the
// chain still reaches the length recorded at creation.
void UploadJob::WritePieces(Source& s, MessageCursor& cursor) {
    CRecorder& recorder = run_.Recorder();
    const std::uint32_t length = s.info.length;
    const std::uint32_t prefixBytes = static_cast<std::uint32_t>(s.prefix.size());
    std::vector<std::uint8_t> piece(kPieceBytes);
    bool allocateOnly = false;
    std::uint32_t written = 0;
    bool first = true;
    while (written < length) {
        const std::uint32_t n = first ? std::min(recorder.Store().ExtendRemaining(cursor.firstAddress, 0), length)
                                      : std::min(kPieceBytes, length - written);
        if (!allocateOnly && run_.Cancelled()) allocateOnly = true;
        if (!allocateOnly) {
            std::uint32_t at = 0;
            if (first) {
                at = std::min(prefixBytes, n);
                std::copy_n(s.prefix.begin(), at, piece.begin());
            }
            if (std::fread(piece.data() + at, 1, n - at, s.file.get()) != n - at) {
                run_.Error(Format(kCannotReadPcFile, s.path.c_str()));
                allocateOnly = true;
            }
        }
        const bool ok = n != 0 && (allocateOnly ? recorder.SkipMessage(n, 1, cursor)
                                                : recorder.WriteMessage(piece, n, 1, cursor));
        if (!ok) {
            run_.DeviceError(Format(kCannotWrite, static_cast<unsigned>(cursor.position)));
            if (allocateOnly || n == 0) return;
            // The rest is still allocated: the message's description names
            // its last block, which must not go to the next message.
            allocateOnly = true;
            if (!recorder.SkipMessage(n, 1, cursor)) return;
        }
        written += n;
        first = false;
        run_.Progress(finished_ + written - std::min(written, prefixBytes));
    }
}

}  // namespace murmex
