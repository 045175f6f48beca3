/*
 * Reads and writes the RIFF headers of WAV files through the byte and file-scanning helpers, and
 * scales 16-bit samples in place. ReadWaveHeader finds the format chunk first and then searches
 * for the data chunk only from that chunk's end. The two writers build the whole header in memory
 * and write it at offset 0.
 */
#include "WaveFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "ByteOrder.h"
#include "FileScan.h"

namespace murmex {

namespace {

constexpr std::uint32_t kMinimumWaveFile = 39;

// The chunk size sits at the tag plus 4 and the record at the tag plus 8. A chunk of 16 or 17
// bytes gets a 16-byte read, with bytes 16 and 17 left at zero, so it reads as having no extra
// bytes. chunkEnd follows the chunk's declared size, not the record's: with the tag at 12 and a
// size of 20, the record starts at 20 and chunkEnd is 40.
std::optional<WaveFormat> ReadFormatChunk(std::FILE* f, long fmtTag, long fileLength, long& chunkEnd) {
    std::array<std::uint8_t, 4> sizeBytes{};
    if (!ReadAt(f, fmtTag + 4, sizeBytes.data(), 4)) return std::nullopt;
    const std::uint32_t chunkSize = ReadLE32(sizeBytes, 0);
    if (chunkSize < 16) return std::nullopt;
    const long recordAt = fmtTag + 8;
    std::vector<std::uint8_t> record(18, 0);
    if (chunkSize >= 18) {
        if (!ReadAt(f, recordAt, record.data(), 18)) return std::nullopt;
        // The record names its own extra bytes; they must be in the file.
        const std::uint16_t extra = ReadLE16(record, 16);
        // The extra count (up to 65535) is checked against the file's length, not against the
        // chunk size.
        if (recordAt + 18 + long{extra} > fileLength) return std::nullopt;
        record.resize(18u + extra);
        if (extra > 0 && !ReadAt(f, recordAt + 18, record.data() + 18, extra)) return std::nullopt;
    } else if (!ReadAt(f, recordAt, record.data(), 16)) {
        return std::nullopt;
    }
    chunkEnd = recordAt + static_cast<long>(chunkSize);
    return WaveFormat::FromBytes(record);
}

}  // namespace

// The starting position is saved, and every failure goes through fail, which seeks back to it.
WaveProblem ReadWaveHeader(std::FILE* file, WaveFormat& format, std::uint32_t& dataLength) {
    const long here = std::ftell(file);
    const long length = FileLength(file);
    auto fail = [&](WaveProblem problem) {
        // If ftell failed, there is no position to restore.
        if (here >= 0) std::fseek(file, here, SEEK_SET);
        return problem;
    };
    if (here < 0 || length < static_cast<long>(kMinimumWaveFile)) return fail(WaveProblem::TooShort);
    char head[12];
    if (!ReadAt(file, 0, head, sizeof head)) return fail(WaveProblem::TooShort);
    if (std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head + 8, "WAVE", 4) != 0) return fail(WaveProblem::NotWave);
    const auto fmt = FindTag(file, 12, length, "fmt ");
    if (!fmt) return fail(WaveProblem::NoFormat);
    long chunkEnd = 0;
    const auto record = ReadFormatChunk(file, *fmt, length, chunkEnd);
    if (!record) return fail(WaveProblem::NoFormat);
    const auto data = FindTag(file, chunkEnd, length, "data");
    if (!data) return fail(WaveProblem::NoSound);
    std::array<std::uint8_t, 4> sizeBytes{};
    if (!ReadAt(file, *data + 4, sizeBytes.data(), 4)) return fail(WaveProblem::NoSound);
    const long dataStart = *data + 8;
    // Clamped at 0 when the data chunk's header itself runs past the end of the file.
    const std::uint32_t present = static_cast<std::uint32_t>(std::clamp<long>(length - dataStart, 0, 0xFFFFFFFF));
    // The declared length is cut to what the file holds: 100000 declared with 60000 present gives
    // 60000.
    const std::uint32_t size = std::min(ReadLE32(sizeBytes, 0), present);
    if (size <= 3) return fail(WaveProblem::NoSound);
    std::fseek(file, dataStart, SEEK_SET);
    format = *record;
    dataLength = size;
    return WaveProblem::None;
}

int WaveHeaderReader(std::FILE* file, WaveFormat& format, std::uint32_t& dataLength) {
    return ReadWaveHeader(file, format, dataLength) == WaveProblem::None;
}

// The header is 48 bytes, so the RIFF size is dataLength + 40. The format chunk of 20 bytes holds
// the 18-byte record plus the 2 extra bytes it declares at offset 36, left at zero at 38 and 39.
// The byte rate is twice the rate for 2-byte blocks.
int WriteMxdWaveHeader(std::FILE* file, std::uint32_t dataLength, int typeCode) {
    if (!file) return 0;
    const bool longPlay = typeCode == 1;
    std::array<std::uint8_t, kMxdWaveHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    WriteLE32(h, 4, dataLength + 40);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    WriteLE32(h, 16, 20);
    WriteLE16(h, 20, WAVE_FORMAT_PCM);
    WriteLE16(h, 22, 1);
    WriteLE32(h, 24, longPlay ? 7224 : 7221);
    WriteLE32(h, 28, longPlay ? 14448 : 14442);
    WriteLE16(h, 32, 2);
    WriteLE16(h, 34, 16);
    WriteLE16(h, 36, 2);
    std::memcpy(h.data() + 40, "data", 4);
    WriteLE32(h, 44, dataLength);
    const long here = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file) != h.size()) return 0;
    // Neither a failed ftell nor a start at 0 is restored, so in both cases the file is left after
    // the header.
    if (here > 0) std::fseek(file, here, SEEK_SET);
    return 1;
}

// The header is 28 bytes plus the record. The RIFF size counts everything after its first 8 bytes:
// an 18-byte record gives a 46-byte header and 38 + dataLength. The result is false if the seek or
// the write fails.
int WaveHeaderWriter(std::FILE* file, const WaveFormat& format, std::uint32_t dataLength) {
    const std::vector<std::uint8_t> record = format.ToBytes();
    std::vector<std::uint8_t> h(20 + record.size() + 8);
    std::memcpy(h.data(), "RIFF", 4);
    WriteLE32(h, 4, static_cast<std::uint32_t>(20 + record.size()) + dataLength);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    WriteLE32(h, 16, static_cast<std::uint32_t>(record.size()));
    std::copy(record.begin(), record.end(), h.begin() + 20);
    std::memcpy(h.data() + 20 + record.size(), "data", 4);
    WriteLE32(h, 24 + record.size(), dataLength);
    return std::fseek(file, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), file) == h.size();
}

// Samples are read as little-endian 16-bit pairs, and a trailing odd byte is left as it is.
void ScaleSamples(std::span<std::uint8_t> samples, std::uint32_t factor) {
    const bool divide = (factor & 0x80000000u) != 0;
    const std::uint32_t f = factor & 0x7FFFFFFFu;
    if (divide && f == 0) return;  // nothing sensible to divide by
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const std::int32_t s = static_cast<std::int16_t>(ReadLE16(samples, i));
        std::int32_t out;
        // Shifting to 0..65535 makes the unsigned division round down, and the shifted offset is
        // then taken off again. With f = 4, s = -1 gives 8191 - 8192 = -1, and s = -5 gives 8190 -
        // 8192 = -2.
        if (divide)
            out = static_cast<std::int32_t>(static_cast<std::uint32_t>(s + 32768) / f) -
                  static_cast<std::int32_t>(32768u / f);
        else
            out = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{s} * f, -32768, 32767));
        WriteLE16(samples, i, static_cast<std::uint16_t>(static_cast<std::int16_t>(out)));
    }
}

}  // namespace murmex
