// Fuzzes the recorder's page cache and its messages against hostile cache
// files and a recorder whose every answer comes from the input: block 0 of
// the cache image, the check file's bits, and each page the recorder gives
// (or refuses). Opening, describing, opening and reading every message,
// creating, sending and deleting one must stay inside the card and the
// descriptor, and never crash or hang.
//
// Input: a control byte (bit 0 create a message, bit 1 send it, bit 2 delete
// the first message, bit 3 a check file of the wrong size, bits 4-5 the
// check file's bits: all set, none, every other, or the byte after the
// control byte), two bytes (little-endian) for the length n of the cache's
// block 0 that follows, then n bytes of it; the rest is the recorder's
// answers: per page read a flag byte (bit 0: refused) and 512 bytes, per
// write or erase a flag byte.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "PageCache.h"
#include "PageResults.h"
#include "RecorderLink.h"
#include "RecorderSession.h"

namespace murmex {
namespace {

class ScriptedRecorder {
public:
    void Reset(std::span<const std::uint8_t> answers) {
        answers_ = answers;
        at_ = 0;
    }
    bool Acknowledged() { return at_ < answers_.size() && !(answers_[at_++] & 1); }
    bool Page(std::span<std::uint8_t, 512> page) {
        if (!Acknowledged() || answers_.size() - at_ < page.size()) return false;
        std::copy_n(answers_.begin() + static_cast<std::ptrdiff_t>(at_), page.size(), page.begin());
        at_ += page.size();
        return true;
    }

private:
    std::span<const std::uint8_t> answers_;
    std::size_t at_ = 0;
};

ScriptedRecorder recorder;

void CheckMessage(const VrMessage& m) {
    if (m.count > 1024) fuzz::Broken("a descriptor lists more blocks than it holds");
    for (std::uint32_t i = 0; i < m.count; ++i)
        if (m.blocks[i] < 1 || m.blocks[i] > 1019) fuzz::Broken("a descriptor lists a block off the card");
}

void Exercise(std::uint8_t control) {
    using namespace legacy;
    RecorderMessages& messages = RecorderMessageStore();
    PageCache& cache = RecorderCache();
    auto message = std::make_unique<VrMessage>();
    std::array<std::uint8_t, kPageBytes> page{};
    int reads = 0;
    for (std::uint32_t folder = 0; folder < 4; ++folder) {
        const std::uint32_t count = messages.Count(folder);
        if (count > 99) fuzz::Broken("a folder counts more than 99 messages");
        for (std::uint32_t slot = 0; slot < count; ++slot) {
            messages.Info(folder, slot);
            if (messages.Open(folder, slot, *message) != 0) continue;
            CheckMessage(*message);
            for (std::uint32_t i = 0; i < message->count && reads < 64; ++i, ++reads)
                cache.ReadPage(message->blocks[i] * kBlockBytes, page);
        }
    }
    messages.UsedBytes();
    if (control & 1) {
        const std::vector<std::uint8_t> data(20000, 0x5A);
        if (messages.Create(0, *message, data) == 0) {
            CheckMessage(*message);
            for (std::uint32_t i = 0; (control & 2) && i < message->count; ++i) {
                cache.EraseBlock(message->blocks[i] * kBlockBytes);
                for (std::uint32_t p = 0; p < 4; ++p) cache.WritePage(message->blocks[i] * kBlockBytes + p * kPageBytes);
            }
        }
    }
    if (control & 4) {
        if (messages.Delete(0, 0, *message) == 0) CheckMessage(*message);
    }
    cache.SaveAllBits();
}

void WriteSeeds(const std::string& folder) {
    // A cache that knows an empty card, and a recorder whose block 0 names a
    // two-block message at block 5 (its header page follows).
    std::vector<std::uint8_t> seed{0x07, 0x00, 0x00};
    for (std::uint32_t k = 0; k < 13; ++k) {
        std::vector<std::uint8_t> page(512, 0xFF);
        if (k == 1) page[0] = 0, page[1] = 5;  // folder A's first entry
        if (k == 5) page[10] = 0, page[11] = 6, page[12] = 0xFD, page[13] = 0xFD;
        seed.push_back(0);
        seed.insert(seed.end(), page.begin(), page.end());
    }
    std::vector<std::uint8_t> header(512, 0xFF);
    header[0] = 0, header[1] = 6, header[2] = 0, header[3] = 0, header[4] = 2, header[5] = 0, header[6] = 9, header[7] = 3;
    for (int i = 0; i < 3; ++i) {
        seed.push_back(0);
        seed.insert(seed.end(), header.begin(), header.end());
    }
    fuzz::WriteSeed(folder, "one-message", seed);
}

}  // namespace

// The recorder link, as the cache calls it, answered from the input.
namespace legacy {
bool LinkReadPage(std::uint32_t, std::span<std::uint8_t, kRecorderPageBytes> page) { return recorder.Page(page); }
bool LinkWritePage(std::uint32_t, std::span<const std::uint8_t, kRecorderPageBytes>) { return recorder.Acknowledged(); }
bool LinkEraseBlock(std::uint32_t) { return recorder.Acknowledged(); }
char LinkMode() { return 'N'; }
bool LinkSelectUsb() { return false; }
void LinkClose() {}
std::uint8_t ByteSum(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
    return sum;
}
}  // namespace legacy
}  // namespace murmex

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(murmex::WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace murmex;
    if (size < 3) return 0;
    const std::uint8_t control = data[0];
    const std::size_t zeroBytes = std::min<std::size_t>({std::size_t{data[1]} | std::size_t{data[2]} << 8, 16384, size - 3});
    const std::string& image = fuzz::ScratchFile(".img");
    const std::string& check = fuzz::ScratchFile(".chk");
    // A sparse image of the cache's size (zeros) with block 0 from the input.
    if (::truncate(image.c_str(), 0) != 0 || ::truncate(image.c_str(), static_cast<off_t>(legacy::kImageBytes)) != 0)
        fuzz::Broken("the scratch image cannot be sized");
    std::vector<std::uint8_t> zero(16384, 0xFF);
    std::copy_n(data + 3, zeroBytes, zero.begin());
    std::vector<std::uint8_t> bits(control & 8 ? 100 : legacy::SyncBitmap::kBytes);
    const std::uint8_t fills[4] = {0xFF, 0x00, 0xAA, size > 3 ? data[3] : std::uint8_t{0}};
    std::fill(bits.begin(), bits.end(), fills[(control >> 4) & 3]);
    if (!fuzz::WriteWholeFile(check, bits.data(), bits.size()) || !ImageFile(image, O_RDWR).WriteAt(0, zero))
        fuzz::Broken("the scratch cache files cannot be written");
    recorder.Reset(std::span(data + 3 + zeroBytes, size - 3 - zeroBytes));
    if (legacy::OpenRecorder(image, check) == 0) Exercise(control);
    legacy::CloseRecorder();
    return 0;
}
