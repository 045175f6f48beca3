// The WAV helpers on real files: what the reader accepts and where it leaves
// the file, the two header writers, and the level scaling.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "WaveFile.h"

namespace murmex {
namespace {

// A WAV file's bytes, chunk by chunk.
struct WavBytes {
    std::vector<std::uint8_t> bytes;
    // Appends the string's characters without any terminator, as chunk ids are written.
    WavBytes& Raw(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Little-endian, low byte first: 0x12345678 becomes 78 56 34 12.
    WavBytes& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    WavBytes& U16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    WavBytes& Fill(std::size_t n, std::uint8_t b = 0x11) {
        bytes.insert(bytes.end(), n, b);
        return *this;
    }
    // RIFF/WAVE head and a PCM "fmt " chunk of the given size (16, 18 or more).
    static WavBytes Pcm(std::uint32_t fmtSize, const char* riff = "RIFF", const char* wave = "WAVE") {
        WavBytes w;
        w.Raw(riff).U32(0).Raw(wave).Raw("fmt ").U32(fmtSize).U16(1).U16(1).U32(8000).U32(16000).U16(2).U16(16);
        // From 18 bytes up, the fmt chunk carries a 16-bit count of extra bytes followed by that
        // many 0x22 bytes, so Pcm(20) gives a count of 2 and two bytes; Pcm(16) has no count at
        // all.
        if (fmtSize >= 18) w.U16(static_cast<std::uint16_t>(fmtSize - 18)).Fill(fmtSize - 18, 0x22);
        return w;
    }
};

// tmpfile gives an anonymous read-write file that fclose removes; the constructor rewinds so
// reading starts at byte 0.
struct TempFile {
    std::FILE* f = std::tmpfile();
    explicit TempFile(const std::vector<std::uint8_t>& bytes) {
        // An empty vector is not written, so a test may begin with a file of no bytes.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fseek(f, 0, SEEK_SET);
    }
    ~TempFile() { std::fclose(f); }
    // Leaves the position at the end of the file, so callers seek again before reading through the
    // handle.
    std::vector<std::uint8_t> All() {
        std::fseek(f, 0, SEEK_END);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
        return out;
    }
};

TEST(WaveHeaderReader, AcceptsAndRefuses) {
    struct Case {
        const char* what;
        WavBytes wav;
        int expected;
        // A data size claiming more than the file holds is reported as what actually follows, e.g.
        // 100000 claimed with 50 present gives 50.
        std::uint32_t length;  // also the bytes that follow the data header
        std::uint16_t extra;
    };
    const std::vector<Case> cases = {
        {"plain 18-byte fmt", WavBytes::Pcm(18).Raw("data").U32(100).Fill(100), 1, 100, 0},
        {"16-byte fmt has no extra bytes", WavBytes::Pcm(16).Raw("data").U32(40).Fill(40), 1, 40, 0},
        {"extra bytes are read with the record", WavBytes::Pcm(20).Raw("data").U32(8).Fill(8), 1, 8, 2},
        {"RIFF without WAVE", WavBytes::Pcm(18, "RIFF", "XXXX").Raw("data").U32(40).Fill(40), 1, 40, 0},
        {"WAVE without RIFF", WavBytes::Pcm(18, "XXXX", "WAVE").Raw("data").U32(40).Fill(40), 1, 40, 0},
        {"neither RIFF nor WAVE", WavBytes::Pcm(18, "XXXX", "YYYY").Raw("data").U32(40).Fill(40), 0, 0, 0},
        {"data claims more than there is", WavBytes::Pcm(18).Raw("data").U32(100000).Fill(50), 1, 50, 0},
        {"three bytes of data", WavBytes::Pcm(18).Raw("data").U32(3).Fill(3), 0, 0, 0},
        {"no data chunk", WavBytes::Pcm(18).Fill(100), 0, 0, 0},
        {"a chunk before fmt", WavBytes().Raw("RIFF").U32(0).Raw("WAVE").Raw("LIST").U32(4).Raw("abcd")
                                   .Raw("fmt ").U32(16).U16(1).U16(2).U32(44100).U32(176400).U16(4).U16(16)
                                   .Raw("data").U32(16).Fill(16), 1, 16, 0},
        {"extra size beyond the file", WavBytes().Raw("RIFF").U32(0).Raw("WAVE").Raw("fmt ").U32(18).U16(1).U16(1)
                                           .U32(8000).U32(16000).U16(2).U16(16).U16(60000).Fill(20), 0, 0, 0},
    };
    for (const Case& c : cases) {
        TempFile file(c.wav.bytes);
        // Each read starts at offset 5, inside the RIFF size field, so success cannot depend on
        // the caller's position, while a refusal must put the position back at 5.
        std::fseek(file.f, 5, SEEK_SET);
        WaveFormat format;
        std::uint32_t length = 0;
        EXPECT_EQ(WaveHeaderReader(file.f, format, length), c.expected) << c.what;
        if (c.expected) {
            EXPECT_EQ(length, c.length) << c.what;
            EXPECT_EQ(format.ExtraSize(), c.extra) << c.what;
            // After success the file sits at the data's start, which is file size minus length;
            // for the plain case that is 146 − 100 = 46.
            EXPECT_EQ(std::ftell(file.f), static_cast<long>(c.wav.bytes.size() - c.length)) << c.what;
        } else {
            EXPECT_EQ(std::ftell(file.f), 5) << c.what << ": the position must be kept";
        }
    }
}

TEST(WaveHeaderReader, RefusesShortFilesAndShortFormatChunks) {
    // 12 bytes of RIFF head plus an 8-byte chunk header and 18 bytes of record make 38, with no
    // data chunk to follow.
    TempFile tiny(WavBytes::Pcm(18).bytes);  // 38 bytes, no room for anything
    ASSERT_EQ(tiny.All().size(), 38u);
    std::fseek(tiny.f, 0, SEEK_SET);
    WaveFormat format;
    std::uint32_t length = 0;
    EXPECT_EQ(WaveHeaderReader(tiny.f, format, length), 0);
    EXPECT_EQ(std::ftell(tiny.f), 0);

    WavBytes shortFmt;
    // A 15-byte fmt chunk is shorter than the 16-byte record, so it is refused even though a valid
    // data chunk follows.
    shortFmt.Raw("RIFF").U32(0).Raw("WAVE").Raw("fmt ").U32(15).Fill(15).Raw("data").U32(40).Fill(40);
    TempFile f(shortFmt.bytes);
    EXPECT_EQ(WaveHeaderReader(f.f, format, length), 0);
}

TEST(WaveHeaderWriters, WriteTheirHeaders) {
    TempFile mxd({});
    std::vector<std::uint8_t> samples(100, 0x33);
    // Leaves 48 bytes for the header before the 100 sample bytes, putting the position at 148.
    std::fwrite(samples.data(), 1, 48, mxd.f);  // room for the header, then samples
    std::fwrite(samples.data(), 1, samples.size(), mxd.f);
    ASSERT_EQ(WriteMxdWaveHeader(mxd.f, 100, 1), 1);
    EXPECT_EQ(std::ftell(mxd.f), 148) << "goes back to where it was";
    auto bytes = mxd.All();
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size must be the file size minus the 8 bytes of id and size: 148 − 8 = 140.
    EXPECT_EQ(ReadLE32(bytes, 4), bytes.size() - 8);
    // Offsets 24 and 28 are the sample rate and byte rate of a standard WAV header: type 1 gives
    // 7224 Hz and 14448 bytes a second (two bytes a sample), while types 0, 3 and 7 below give
    // 7221.
    EXPECT_EQ(ReadLE32(bytes, 24), 7224u);
    EXPECT_EQ(ReadLE32(bytes, 28), 14448u);
    // The 48-byte header ends with the data size at offset 44, here the 100 bytes passed in.
    EXPECT_EQ(ReadLE32(bytes, 44), 100u);
    for (int type : {0, 3, 7}) {
        TempFile sp({});
        ASSERT_EQ(WriteMxdWaveHeader(sp.f, 10, type), 1);
        EXPECT_EQ(std::ftell(sp.f), 48) << "a file at its start ends up behind the header";
        EXPECT_EQ(ReadLE32(sp.All(), 24), 7221u) << type;
    }
    // A null file is refused with 0 rather than written.
    EXPECT_EQ(WriteMxdWaveHeader(nullptr, 10, 0), 0);

    WaveFormat gsm{49, 1, 8000, 1625, 65, 0, {0x40, 0x01}};
    TempFile generic({});
    ASSERT_EQ(WaveHeaderWriter(generic.f, gsm, 650), 1);
    const std::vector<std::uint8_t> zeros(650, 0);
    std::fwrite(zeros.data(), 1, zeros.size(), generic.f);
    std::fseek(generic.f, 0, SEEK_SET);
    WaveFormat back;
    std::uint32_t length = 0;
    ASSERT_EQ(WaveHeaderReader(generic.f, back, length), 1);
    EXPECT_EQ(back, gsm);
    EXPECT_EQ(length, 650u);
    // RIFF size counts "WAVE" (4), the fmt chunk header (8) and its 20-byte record with two extra
    // bytes, the data header (8) and the 650 data bytes: 690.
    EXPECT_EQ(ReadLE32(generic.All(), 4), 4u + 8 + 20 + 8 + 650);
}

TEST(ScaleSamples, GainSaturatesAndDivisionRoundsDown) {
    struct Case {
        std::int16_t in;
        std::uint32_t factor;
        std::int16_t out;
    } cases[] = {
        {10000, kDecoderGain, 32767}, {-10000, kDecoderGain, -32768}, {100, kDecoderGain, 400},
        {-1, kEncoderDivide, -1},     {7, kEncoderDivide, 1},          {-32768, kEncoderDivide, -8192},
        {32767, kEncoderDivide, 8191}, {-5, kEncoderDivide, -2},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(2);
        // The sample is stored as its raw two's-complement bit pattern, in little-endian order.
        WriteLE16(bytes, 0, static_cast<std::uint16_t>(c.in));
        ScaleSamples(bytes, c.factor);
        EXPECT_EQ(static_cast<std::int16_t>(ReadLE16(bytes, 0)), c.out) << c.in << " by " << std::hex << c.factor;
    }
}

}  // namespace
}  // namespace murmex
