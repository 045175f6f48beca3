/*
 * Checks each length against the image before reading it, copies the format record out, and leaves
 * the samples as a view into the image, so the image must outlive wave.data. RiffWaveHeader builds
 * the 28 + record bytes that go before the samples.
 */
#include "RiffImage.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "ByteOrder.h"

namespace murmex::legacy {

namespace {

constexpr std::size_t kShortestImage = 39;
constexpr std::size_t kRecordBytes = 18;

// The offset just past the first whole `tag` at or after `from`.
std::optional<std::size_t> FindTagEnd(std::span<const std::uint8_t> image, std::size_t from, const char* tag) {
    // Only a start past the end is refused here, because subspan needs from <= size; a start equal
    // to the size searches an empty rest and finds nothing.
    if (from > image.size()) return std::nullopt;
    const auto rest = image.subspan(from);
    const auto* tagBytes = reinterpret_cast<const std::uint8_t*>(tag);
    const auto hit = std::search(rest.begin(), rest.end(), tagBytes, tagBytes + 4);
    if (hit == rest.end()) return std::nullopt;
    return from + static_cast<std::size_t>(hit - rest.begin()) + 4;
}

}  // namespace

RiffProblem ReadRiffWave(std::span<const std::uint8_t> image, RiffWave& wave) {
    if (image.size() < kShortestImage) return RiffProblem::TooShort;
    if (std::memcmp(image.data(), "RIFF", 4) != 0 || std::memcmp(image.data() + 8, "WAVE", 4) != 0)
        return RiffProblem::NotRiffWave;

    const auto fmt = FindTagEnd(image, 12, "fmt ");
    if (!fmt || *fmt + 4 > image.size()) return RiffProblem::Damaged;
    const std::uint32_t chunkLength = ReadLE32(image, *fmt);
    const std::size_t recordAt = *fmt + 4;
    // The check is written as a subtraction so a huge length cannot overflow, and recordAt <= size
    // holds by the check above.
    if (chunkLength < 16 || chunkLength > image.size() - recordAt) return RiffProblem::Damaged;
    std::vector<std::uint8_t> record(image.begin() + recordAt, image.begin() + recordAt + chunkLength);
    // A 16- or 17-byte chunk is zero-padded to 18 bytes; a longer chunk must hold its own extra
    // size, so an extra size of 2 needs 20 bytes.
    if (record.size() < kRecordBytes) {
        record.resize(kRecordBytes, 0);
    } else if (kRecordBytes + ReadLE16(record, 16) > record.size()) {
        return RiffProblem::Damaged;
    }

    // The search starts past the format chunk, so a "data" inside the record is never taken.
    const auto data = FindTagEnd(image, recordAt + chunkLength, "data");
    if (!data || *data + 4 > image.size()) return RiffProblem::Damaged;
    const std::size_t dataAt = *data + 4;
    // A declared length that runs past the end of the image is cut to what is there rather than
    // refused.
    const std::size_t length = std::min<std::size_t>(ReadLE32(image, *data), image.size() - dataAt);
    wave.format = std::move(record);
    wave.data = image.subspan(dataAt, length);
    return RiffProblem::None;
}

std::vector<std::uint8_t> RiffWaveHeader(std::span<const std::uint8_t> record, std::uint32_t dataLength) {
    const auto recordLength = static_cast<std::uint32_t>(record.size());
    std::vector<std::uint8_t> h(28 + record.size());
    std::memcpy(h.data(), "RIFF", 4);
    // The form size counts everything after its own 8 bytes: 4 + 8 + record + 8 + data.
    WriteLE32(h, 4, 20 + recordLength + dataLength);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    WriteLE32(h, 16, recordLength);
    std::copy(record.begin(), record.end(), h.begin() + 20);
    std::memcpy(h.data() + 20 + record.size(), "data", 4);
    WriteLE32(h, 24 + record.size(), dataLength);
    return h;
}

}  // namespace murmex::legacy
