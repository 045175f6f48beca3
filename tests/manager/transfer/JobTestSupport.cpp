/*
 * Helpers for the transfer job tests: temporary folders removed with their contents, file bytes
 * and modification times on the PC side, builders of message data and PC files, a front end that
 * plays scripted answers and records what a job shows, formatted card images and the mounting,
 * reading, writing and chain walking used on them. Each variant's image is formatted once per
 * process and copied for each test, so tests start from identical cards without formatting again.
 * JournalDevice::Keep saves a block's bytes the first time it is asked to, and Undo writes all
 * saved blocks back into the image file, so a test can run a job and then put the card back.
 */
#include "JobTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "ByteOrder.h"
#include "CardFormatter.h"

namespace murmex::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so after it succeeds the string holds the
    // folder it created.
    std::string pattern = (fs::temp_directory_path() / "murmex-jobs-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::SubFolder(const std::string& name) const {
    fs::create_directories(File(name));
    // The trailing slash lets callers append a file name directly, as in pc_ + "small.txt".
    return File(name) + "/";
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields empty bytes rather than an error.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, Bytes> FilesIn(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return files;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state is checked only after the write, so an open failure and a short write
    // give the same error.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative tm_isdst lets mktime decide daylight saving, so the result matches the local wall
    // clock time given.
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

void SetLocalWriteTime(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_NOW sets the access time to now; only the modification time takes the given value.
    times[0].tv_nsec = UTIME_NOW;
    times[1].tv_sec = static_cast<time_t>(LocalSeconds(year, month, day, hour, minute, second));
    times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat failed");
}

std::int64_t LastWriteSeconds(const std::string& path) {
    struct stat st {};
    // A path that stat cannot read gives -1 instead of throwing.
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    // Taking the value modulo 255 keeps every byte below 0xFF, and the i / 251 term shifts the
    // sequence each 251 bytes; with seed 1, byte 0 is 31 and byte 251 is (1757 + 31 + 1) % 255 =
    // 4.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + seed * 31 + i / 251) % 255);
    return b;
}

Bytes MxdFile(const std::string& magic, const Bytes& frames) {
    Bytes file(magic.begin(), magic.end());
    file.insert(file.end(), frames.begin(), frames.end());
    return file;
}

Bytes SpeechWavFile(const Bytes& data) {
    // The header is 78 bytes with the data chunk header at offset 70, so the RIFF size counts
    // everything after its first eight bytes: data size plus 70.
    Bytes h(78, 0);
    auto put = [&](std::size_t at, const char* tag) { std::memcpy(h.data() + at, tag, 4); };
    const auto size = static_cast<std::uint32_t>(data.size());
    put(0, "RIFF");
    WriteLE32(h, 4, size + 70);
    put(8, "WAVE");
    put(12, "fmt ");
    WriteLE32(h, 16, 50);
    WriteLE16(h, 20, 0x0022);
    WriteLE16(h, 22, 1);
    WriteLE32(h, 24, 8000);
    WriteLE32(h, 28, 1067);
    WriteLE16(h, 32, 32);
    WriteLE16(h, 34, 1);
    WriteLE16(h, 36, 32);
    WriteLE16(h, 38, 1);
    WriteLE16(h, 40, 240);
    put(70, "data");
    WriteLE32(h, 74, size);
    h.insert(h.end(), data.begin(), data.end());
    return h;
}

Bytes PcmWavFile(std::size_t samples) {
    Bytes h(44, 0);
    auto put = [&](std::size_t at, const char* tag) { std::memcpy(h.data() + at, tag, 4); };
    // Two bytes per sample; the RIFF size of data plus 36 is the 44-byte header less its first
    // eight bytes.
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples);
    put(0, "RIFF");
    WriteLE32(h, 4, dataBytes + 36);
    put(8, "WAVE");
    put(12, "fmt ");
    WriteLE32(h, 16, 16);
    WriteLE16(h, 20, 1);
    WriteLE16(h, 22, 1);
    WriteLE32(h, 24, 8000);
    WriteLE32(h, 28, 16000);
    WriteLE16(h, 32, 2);
    WriteLE16(h, 34, 16);
    put(36, "data");
    WriteLE32(h, 40, dataBytes);
    const Bytes body = Pattern(dataBytes, 99);
    h.insert(h.end(), body.begin(), body.end());
    return h;
}

Bytes NativeFile(const VariantDescriptor& v, const Bytes& data) {
    return v.speechWav ? SpeechWavFile(data) : MxdFile("MXDS", data);
}

Bytes DataMessage(const std::string& name, const Bytes& fileBytes) {
    // The leading 32-bit field holds the header length, four bytes plus the name and a zero byte:
    // "notes.txt" gives 14, and the file bytes follow.
    Bytes m(4 + name.size() + 1, 0);
    WriteLE32(m, 0, static_cast<std::uint32_t>(m.size()));
    std::memcpy(m.data() + 4, name.data(), name.size());
    m.insert(m.end(), fileBytes.begin(), fileBytes.end());
    return m;
}

bool ScriptedFrontEnd::AskYesNo(const std::string& text) {
    questions.push_back(text);
    // Every question is recorded; once the scripted answers run out, each further one gets
    // defaultAnswer.
    if (answers.empty()) return defaultAnswer;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedFrontEnd::SetCaption(const std::string& caption) {
    captions.push_back(caption);
    if (onCaption) onCaption(caption);
}

void ScriptedFrontEnd::ShowProgress(std::uint32_t elapsedMs, std::uint32_t total, std::uint32_t done) {
    progress.push_back({elapsedMs, total, done});
    if (onProgress) onProgress(progress.back());
}

namespace {

// Formatted images, one per variant, kept for the whole test process.
class FormattedImages {
public:
    // Images are cached by variant code; the returned reference stays valid because map nodes do
    // not move when others are added.
    const std::string& For(const VariantDescriptor& v) {
        auto it = paths_.find(v.code);
        if (it != paths_.end()) return it->second;
        const std::string path = dir_.File(VariantCodeText(v.code) + ".tmf");
        {
            const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0) throw std::runtime_error("cannot create " + path);
            // ftruncate sizes the new file to the variant's full image size before the card device
            // connects to it.
            const int sized = ::ftruncate(fd, static_cast<off_t>(v.ImageBytes()));
            ::close(fd);
            // The descriptor is closed before the size result is checked, so a failed resize does
            // not leak it.
            if (sized != 0) throw std::runtime_error("cannot size " + path);
        }
        CCardDevice device;
        device.SetCardImageMode(true);
        if (!device.ConnectImage(path)) throw std::runtime_error("cannot connect " + path);
        const std::string error = FormatCard(device, v, {});
        if (!error.empty()) throw std::runtime_error("formatting failed: " + error);
        return paths_.emplace(v.code, path).first->second;
    }

private:
    TempDir dir_;
    std::map<std::uint32_t, std::string> paths_;
};

}  // namespace

void MakeFormattedImage(const VariantDescriptor& v, const std::string& path) {
    // The static cache lives for the process, so each variant is formatted only on its first
    // request.
    static FormattedImages images;
    fs::copy_file(images.For(v), path, fs::copy_options::overwrite_existing);
}

MountedCard::MountedCard(std::string imagePath, bool twoModes)
    : path_(std::move(imagePath)), question_(twoModes), recorder_(std::make_unique<CRecorder>()) {}

bool MountedCard::Mount(BlockDevice* over) {
    device_.SetCardImageMode(true);
    if (!device_.ConnectImage(path_)) return false;
    // With `over` given, the store mounts through that device, for example a journal or cut
    // device, while device_ still holds the image connection.
    storeDevice_ = over ? over : &device_;
    return recorder_->Store().Mount(*storeDevice_, question_) != 0;
}

std::optional<Bytes> ReadMessageBytes(CRecorder& recorder, BlockDevice& device, std::uint32_t folder,
                                      std::uint32_t slot, std::uint32_t length) {
    MessageCursor cursor;
    if (!recorder.OpenMessage(folder, slot, device, cursor)) return std::nullopt;
    Bytes data(length);
    std::uint32_t done = 0;
    while (done < length) {
        // The first read takes only what is left of the message's first block; later reads take up
        // to 32768 bytes at a time.
        const std::uint32_t want = done == 0
                                       ? std::min(recorder.Store().RemainingInBlock(cursor.firstAddress, 0), length)
                                       : std::min<std::uint32_t>(32768, length - done);
        // A zero-byte request would never advance, so it counts as a failed read.
        if (want == 0) return std::nullopt;
        if (!recorder.ReadMessage(std::span(data).subspan(done, want), want, 1, cursor)) return std::nullopt;
        done += want;
    }
    return data;
}

std::optional<Bytes> ReadMessageData(CRecorder& recorder, BlockDevice& device, std::uint32_t folder,
                                     std::uint32_t slot) {
    MessageInfo info;
    if (!recorder.GetMessageInfo(folder, slot, info)) return std::nullopt;
    return ReadMessageBytes(recorder, device, folder, slot, info.length);
}

std::optional<std::uint32_t> AddMessage(CRecorder& recorder, BlockDevice& device, std::uint32_t folder,
                                        const Bytes& data, std::uint8_t type) {
    MessageInfo info;
    info.type = type;
    info.length = static_cast<std::uint32_t>(data.size());
    info.stamp = {24, 1, 2, 3, 4, 5};
    MessageCursor cursor;
    // CreateMessage fills info.slot, which OpenMessage then needs, so the calls must run in this
    // order.
    if (!recorder.CreateMessage(folder, info) || !recorder.OpenMessage(folder, info.slot, device, cursor) ||
        !recorder.WriteMessage(data, info.length, 1, cursor))
        return std::nullopt;
    return info.slot;
}

std::vector<std::uint32_t> ChainBlocks(const CRecorder& recorder, std::uint32_t firstAddress) {
    const CardLayout* layout = recorder.Store().CurrentLayout();
    std::vector<std::uint32_t> blocks;
    if (!layout) return blocks;
    std::uint32_t b = firstAddress / layout->GetBlockSize();
    blocks.push_back(b);
    // Links are followed only while they increase and stay below the block count, which ends the
    // walk on a loop or a bad link; from block 3 with links 3 to 7 and 7 to 2, the chain is {3,
    // 7}.
    for (std::uint32_t c = layout->Link(b); b < c && c < layout->GetBlockCount(); c = layout->Link(b)) {
        b = c;
        blocks.push_back(b);
    }
    return blocks;
}

std::uint32_t BlocksFor(const VariantDescriptor& v, std::uint32_t length) {
    // A DVR variant needs ceil(length / blockSize) blocks, the others one more after adding 127
    // bytes: with 512-byte blocks and 1024 bytes that is 2 against 1151 / 512 + 1 = 3.
    return v.IsDvr() ? (length - 1) / v.blockSize + 1 : (length + 127) / v.blockSize + 1;
}

void JournalDevice::Keep(std::uint32_t address) {
    // Only the first copy of an address is kept, so Undo restores each block as it was before its
    // first change.
    if (kept_.count(address)) return;
    Bytes before(inner_.GetBlockBytes(), 0xFF);
    if (!inner_.ReadBlock(address, before)) throw std::runtime_error("the journal cannot read a block it must keep");
    kept_.emplace(address, std::move(before));
}

void JournalDevice::Undo(const std::string& imagePath) {
    const int fd = ::open(imagePath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + imagePath);
    // The saved address is used directly as the byte offset in the image file.
    for (const auto& [address, bytes] : kept_)
        if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(address)) != static_cast<ssize_t>(bytes.size())) {
            ::close(fd);
            throw std::runtime_error("cannot restore " + imagePath);
        }
    ::close(fd);
    // Clearing the saved blocks makes a second Undo write nothing.
    kept_.clear();
}

}  // namespace murmex::test
