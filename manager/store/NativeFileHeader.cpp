/*
 * Writes and reads the header that starts a message file on the PC, in one of two forms chosen by
 * the variant. With speechWav set the file is a RIFF WAVE whose data chunk holds the message
 * bytes. Otherwise the file holds a four-character magic that records the message type, followed
 * directly by the data. Reading maps the magic back to a type and takes the rest of the file as
 * the length. Both directions move the file position and then put it back, except where the reader
 * leaves a file that started at 0 positioned at its data.
 */
#include "NativeFileHeader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "ByteOrder.h"
#include "FileScan.h"
#include "SpeechWavFormat.h"

namespace murmex {
namespace {

using Magic = std::array<char, 4>;

// Takes the first four characters of the string, with no terminator.
constexpr Magic ToMagic(std::string_view s) { return {s[0], s[1], s[2], s[3]}; }

// Which magic a type gets; nothing for the generation 2 types that keep no header.
std::optional<Magic> MagicForType(const VariantDescriptor& v, std::uint8_t type) {
    // Outside Generation2 there are only two magics: type 1 gets MXDL, and every other type gets
    // MXDS.
    if (v.encoding != DirectoryEncoding::Generation2) return ToMagic(type == 1 ? "MXDL" : "MXDS");
    switch (type) {
        case 1: return ToMagic("MXDL");
        case 2: return ToMagic("MXAS");
        case 3: return ToMagic("MXAL");
        case 6: case 0x82: return ToMagic("MXTS");
        case 7: case 0x83: return ToMagic("MXTL");
        // Types 4 and 5 get no magic, so WriteFileHeader writes nothing for them and still reports
        // success.
        case 4: case 5: return std::nullopt;
        default: return ToMagic("MXDS");
    }
}

// Several magics map to one type, and a magic not listed here gives 0.
std::uint8_t TypeForMagic(const VariantDescriptor& v, const Magic& m) {
    auto is = [&](std::string_view s) { return std::memcmp(m.data(), s.data(), 4) == 0; };
    if (is("MXDL") || is("MXAL")) return 1;
    if (v.encoding == DirectoryEncoding::Generation2) {
        if (is("MXTL")) return 7;
        if (is("MXTS")) return 6;
        return 0;
    }
    return is("MXTL") ? 1 : 0;
}

int WriteSpeechWavHeader(std::uint32_t length, std::FILE* f) {
    std::array<std::uint8_t, kSpeechWavHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size is the file size less its first 8 bytes; with the data size field ending at
    // byte 77, that is the data length plus 70.
    WriteLE32(h, 4, length + 70);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    const auto format = SpeechWavFormat();
    WriteLE32(h, 16, static_cast<std::uint32_t>(format.size()));
    std::copy(format.begin(), format.end(), h.begin() + 20);
    std::memcpy(h.data() + 70, "data", 4);
    WriteLE32(h, 74, length);
    // Returns 1 only when the seek and the whole header write both succeed.
    return std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), f) == h.size();
}

std::optional<NativeHeader> ReadSpeechWavHeader(std::FILE* f, long fileLength) {
    if (fileLength <= 38) return std::nullopt;
    char riff[12];
    if (!ReadAt(f, 0, riff, sizeof riff)) return std::nullopt;
    if (std::memcmp(riff, "RIFF", 4) != 0 && std::memcmp(riff + 8, "WAVE", 4) != 0) return std::nullopt;
    const auto fmt = FindTag(f, 12, fileLength, "fmt ");
    if (!fmt) return std::nullopt;
    std::array<std::uint8_t, 6> fmtHead{};
    if (!ReadAt(f, *fmt + 4, fmtHead.data(), fmtHead.size())) return std::nullopt;
    const std::uint32_t fmtSize = ReadLE32(fmtHead, 0);
    // Only a format chunk of at least 18 bytes with format tag 0x0022 is accepted.
    if (fmtSize < 18 || ReadLE16(fmtHead, 4) != 0x0022) return std::nullopt;
    const long fmtEnd = *fmt + 8 + static_cast<long>(fmtSize);
    const auto data = FindTag(f, fmtEnd, fileLength, "data");
    if (!data) return std::nullopt;
    std::array<std::uint8_t, 4> size{};
    if (!ReadAt(f, *data + 4, size.data(), size.size())) return std::nullopt;
    const long dataStart = *data + 8;
    const long present = std::max(0L, fileLength - dataStart);
    // The data size is clipped to the bytes the file actually holds: with data starting at 78 in a
    // 1000-byte file, a claimed 5000 becomes 922.
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<long>(ReadLE32(size, 0), present));
    if (length <= 3) return std::nullopt;
    std::fseek(f, dataStart, SEEK_SET);
    // On success the file is left at the start of the data; this form carries no type, so the type
    // is 0.
    return NativeHeader{0, length};
}

}  // namespace

int WriteFileHeader(const VariantDescriptor& variant, std::uint8_t type, std::uint32_t length, std::FILE* file) {
    if (variant.speechWav) return WriteSpeechWavHeader(length, file);
    const auto magic = MagicForType(variant, type);
    if (!magic) return 1;
    const long here = std::ftell(file);
    // The magic is always written at offset 0, whatever the current position.
    if (here < 0 || std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(magic->data(), 1, 4, file) != 4) return 0;
    // A caller that was at offset 0 is left just after the magic, ready to write data.
    if (here != 0) std::fseek(file, here, SEEK_SET);
    return 1;
}

std::optional<NativeHeader> ReadFileHeader(const VariantDescriptor& variant, std::FILE* file) {
    const long here = std::ftell(file);
    const long length = FileLength(file);
    if (here < 0 || length < 0) return std::nullopt;
    std::optional<NativeHeader> header;
    if (variant.speechWav) {
        header = ReadSpeechWavHeader(file, length);
    } else if (length > 3) {
        Magic magic{};
        if (ReadAt(file, 0, magic.data(), 4))
            header = NativeHeader{TypeForMagic(variant, magic), static_cast<std::uint32_t>(length - 4)};
    }
    // Only a file that was at its start is left at its data.
    if (!header || here != 0) std::fseek(file, here, SEEK_SET);
    return header;
}

}  // namespace murmex
