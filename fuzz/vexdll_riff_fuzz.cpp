// Fuzzes vexdll's WAV file reader through its C calls: wave_INFO and
// wave_read over any file, into buffers of exactly the lengths wave_INFO
// reports (so a write past them is caught), and the record and samples they
// hand out fed on to convertACM_to_PCM and convertPCM_to_PCM with a small
// output buffer.
//
// Input: the whole WAV file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "vexdll.h"

namespace {

constexpr std::uint32_t kOutputCapacity = 4096;
constexpr std::uint32_t kRecordRoom = 51;  // the editor's room for any driver's record
constexpr std::uint16_t kKnownCodes[] = {0, 2, 3, 4, 5, 6, 7, 8, 16, 17};

bool Known(std::uint16_t code) {
    for (const std::uint16_t known : kKnownCodes)
        if (code == known) return true;
    return false;
}

// Converts into an output buffer of exactly kOutputCapacity bytes.
void ConvertOn(decltype(&convertACM_to_PCM) call, const WAVEFORMATEX* record, const std::uint8_t* data,
               std::uint32_t length, const WAVEFORMATEX& target) {
    auto targetRecord = std::make_unique<std::uint8_t[]>(kRecordRoom);
    std::memcpy(targetRecord.get(), &target, sizeof target);
    auto output = std::make_unique<std::uint8_t[]>(kOutputCapacity);
    std::uint32_t produced = 0;
    const std::uint16_t result = call(record, data, length, reinterpret_cast<WAVEFORMATEX*>(targetRecord.get()),
                                      output.get(), kOutputCapacity, &produced);
    if (!Known(result)) murmex::fuzz::Broken("a result code outside the table");
    if (result == 0 && produced > kOutputCapacity) murmex::fuzz::Broken("more produced than the buffer holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace murmex;
    const std::string& path = fuzz::ScratchFile(".wav");
    if (!fuzz::WriteWholeFile(path, data, size)) std::abort();
    std::uint32_t formatLength = 0, dataLength = 0;
    const std::uint16_t info = wave_INFO(path.c_str(), &formatLength, &dataLength);
    if (info != 0 && info != 17) fuzz::Broken("wave_INFO: neither a WAV file nor refused as one");
    if (info != 0) return 0;
    if (formatLength < 18 || formatLength > size || dataLength > size) fuzz::Broken("lengths beyond the file");

    auto record = std::make_unique<std::uint8_t[]>(formatLength);
    auto samples = std::make_unique<std::uint8_t[]>(dataLength + 1);
    std::uint32_t capacity = dataLength;
    if (dataLength > 0) {
        capacity = dataLength - 1;
        if (wave_read(path.c_str(), reinterpret_cast<WAVEFORMATEX*>(record.get()), samples.get(), &capacity) != 16 ||
            capacity != dataLength)
            fuzz::Broken("a small buffer is not told the length it needs");
    }
    if (wave_read(path.c_str(), reinterpret_cast<WAVEFORMATEX*>(record.get()), samples.get(), &capacity) != 0)
        fuzz::Broken("wave_read refuses what wave_INFO took");
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(record.get());
    if (18u + format->cbSize > formatLength) fuzz::Broken("a record whose extra bytes pass its length");

    ConvertOn(convertACM_to_PCM, format, samples.get(), dataLength, WAVEFORMATEX{1, 0, 0, 0, 0, 0, 0});
    ConvertOn(convertPCM_to_PCM, format, samples.get(), dataLength, WAVEFORMATEX{1, 1, 8000, 8000, 1, 8, 0});
    return 0;
}

namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// A short PCM file and what the library's own conversions make of it, so
// that every codec's records and blocks are in the corpus.
void WriteSeeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string pcmPath = folder + "/pcm16";
    std::vector<std::uint8_t> tone(1600);
    for (std::size_t i = 0; i + 1 < tone.size(); i += 2) {
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((i * 97) % 20000) - 10000);
        tone[i] = static_cast<std::uint8_t>(v);
        tone[i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    const WAVEFORMATEX pcm{1, 1, 8000, 16000, 2, 16, 0};
    if (wave_write(pcmPath.c_str(), &pcm, tone.data(), static_cast<std::uint32_t>(tone.size())) != 0) return;
    for (const std::uint16_t tag : {2, 6, 7, 17, 34, 49}) {
        const std::string path = folder + "/tag" + std::to_string(tag);
        convertPCMfile_to_file(pcmPath.c_str(), path.c_str(), tag);
    }
    // Chunks around the two the reader looks for, and a data chunk that
    // claims more than the file holds.
    std::vector<std::uint8_t> odd = FileBytes(pcmPath);
    if (odd.size() < 44) return;
    const std::uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c'};
    odd.insert(odd.begin() + 12, std::begin(list), std::end(list));
    odd[odd.size() - 1600 - 1] = 0x7F;
    odd.resize(odd.size() - 1000);
    murmex::fuzz::WriteSeed(folder, "odd-chunks", odd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(WriteSeeds); }
