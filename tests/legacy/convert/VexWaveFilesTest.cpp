// WAV files through the library's exports: what the readers take from good,
// odd and damaged files, the writer's exact layout and its care for the file
// it replaces, and the result codes' texts.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "VexTestFiles.h"

namespace murmex::test {
namespace {

// Shared format record for most read cases; the readers are expected to report it with a format
// length of 18 and an extra size of 0.
const Bytes kPcm8 = PcmRecord(8000, 8, 1);

// Fills n bytes with i * 7 cut to 8 bits (i = 37 gives 259, stored as 3), so a shifted, cut or
// doubled copy of the samples differs from the expected bytes.
Bytes Samples(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7);
    return b;
}

// One reader case: the file image, the code that both wave_INFO and wave_read must return for it,
// and the format length and samples, which are only checked when that code is 0.
struct ReadCase {
    const char* name;
    Bytes image;
    std::uint16_t result;
    std::uint32_t formatLength = 0;
    Bytes data = {};
};

std::vector<ReadCase> ReadCases() {
    const Bytes plain = Riff({Chunk("fmt ", kPcm8), Chunk("data", Samples(10))});
    // The plain image cut to its first 38 bytes, a file that ends inside its chunks.
    Bytes cut38(plain.begin(), plain.begin() + 38);
    Bytes fmt16(kPcm8.begin(), kPcm8.begin() + 16);
    Bytes fmt16Record = kPcm8;  // read back with an extra size of 0
    Bytes notWave = plain;
    // Byte 8 is the first byte of the RIFF form type, after the 4-byte "RIFF" tag and the 4-byte
    // size, so the image stops being a WAVE file.
    notWave[8] = 'X';
    Bytes extraTooLong = Record(2, 1, 8000, 4096, 256, 4, Bytes(4, 0));
    // Byte 16 is the low byte of the extra-size field that the test reads back as cbSize.
    extraTooLong[16] = 5;  // names 5 extra bytes, the chunk holds 4
    // In dataPastTheEnd the data chunk is built with 5000 as its third argument, yet only the 20
    // stored samples are expected back. A 16-byte format comes back as 18 bytes. 32 extra bytes
    // give 18 + 32 = 50.
    return {
        {"plain", plain, 0, 18, Samples(10)},
        {"only38Bytes", cut38, 17},
        // Chunks before, between and after, at odd offsets; the search
        // goes byte by byte.
        {"otherChunks",
         Riff({Chunk("LIST", Bytes(5, 'x')), Chunk("fmt ", kPcm8), Chunk("fact", Bytes(3, 1)),
               Chunk("data", Samples(12)), Chunk("junk", Bytes(9, 0))}),
         0, 18, Samples(12)},
        {"dataPastTheEnd", Riff({Chunk("fmt ", kPcm8), Chunk("data", Samples(20), 5000)}), 0, 18, Samples(20)},
        {"format16Bytes", Riff({Chunk("fmt ", fmt16), Chunk("data", Samples(4))}), 0, 18, Samples(4)},
        {"formatWithExtra", Riff({Chunk("fmt ", Record(2, 1, 8000, 4096, 256, 4, Bytes(32, 9))), Chunk("data", Samples(3))}),
         0, 50, Samples(3)},
        {"notRiffWave", notWave, 17},
        {"noData", Riff({Chunk("fmt ", kPcm8), Chunk("junk", Samples(30))}), 17},
        {"noFormat", Riff({Chunk("junk", Samples(30)), Chunk("data", Samples(30))}), 17},
        {"formatPastTheEnd", Riff({Chunk("fmt ", kPcm8, 0x7FFFFFF0), Chunk("data", Samples(30))}), 17},
        {"extraPastItsChunk", Riff({Chunk("fmt ", extraTooLong), Chunk("data", Samples(30))}), 17},
        {"formatTooShort", Riff({Chunk("fmt ", Bytes(kPcm8.begin(), kPcm8.begin() + 14)), Chunk("data", Samples(30))}), 17},
    };
}

TEST(VexWaveFiles, ReadersTakeWhatTheImageHolds) {
    ScratchDir dir;
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        WriteBytes(path, c.image);
        std::uint32_t formatLength = 0, dataLength = 0;
        // Both readers must agree on the code, so a file wave_INFO rejects is also rejected by
        // wave_read.
        ASSERT_EQ(wave_INFO(path.c_str(), &formatLength, &dataLength), c.result);
        // Guard bytes behind what a caller sized from wave_INFO stay as they were.
        Bytes record(formatLength + 8, 0xAA), data(dataLength + 8, 0xBB);
        // The capacity is exactly the length wave_INFO reported, so a good file must never hit the
        // too-small result 16.
        std::uint32_t capacity = dataLength;
        ASSERT_EQ(wave_read(path.c_str(), AsRecord(record), data.data(), &capacity), c.result);
        // On a failing case only the code counts; lengths and buffers are left unchecked.
        if (c.result != 0) continue;
        EXPECT_EQ(formatLength, c.formatLength);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + dataLength), c.data);
        EXPECT_EQ(Bytes(data.end() - 8, data.end()), Bytes(8, 0xBB));
        EXPECT_EQ(Bytes(record.end() - 8, record.end()), Bytes(8, 0xAA));
        // The reported format length is the 18-byte fixed part plus the extra size the record
        // holds, for example 18 + 32 = 50 for formatWithExtra.
        EXPECT_EQ(18u + AsRecord(record)->cbSize, formatLength);
    }
}

TEST(VexWaveFiles, SmallBufferGetsTheNeededLength) {
    ScratchDir dir;
    const std::string path = dir / "a.wav";
    WriteBytes(path, Riff({Chunk("fmt ", kPcm8), Chunk("data", Samples(100))}));
    // An 18-byte record is enough for kPcm8, and the 0xCC fill shows which bytes a read wrote.
    Bytes record(18), data(100, 0xCC);
    std::uint32_t capacity = 100;
    EXPECT_EQ(wave_read(path.c_str(), AsRecord(record), data.data(), &capacity), 0);
    EXPECT_EQ(data, Samples(100));
    std::fill(data.begin(), data.end(), 0xCC);
    capacity = 99;
    // One byte short: the read returns 16, sets the capacity to the 100 bytes needed and writes no
    // sample.
    EXPECT_EQ(wave_read(path.c_str(), AsRecord(record), data.data(), &capacity), 16);
    EXPECT_EQ(capacity, 100u);
    EXPECT_EQ(data, Bytes(100, 0xCC));
}

TEST(VexWaveFiles, WhatIsNoFileOrNoArgument) {
    ScratchDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::uint32_t a = 0, b = 0;
    Bytes record(18);
    const std::string missing = dir / "missing.wav";
    // A FIFO must not hold the caller waiting for a writer.
    for (const std::string& path : {missing, dir / "", fifo}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(wave_INFO(path.c_str(), &a, &b), 8);
        EXPECT_EQ(wave_read(path.c_str(), AsRecord(record), nullptr, &b), 8);
    }
    EXPECT_EQ(wave_INFO(nullptr, &a, &b), 8);
    // A null output pointer gives 16, even though the file is also missing.
    EXPECT_EQ(wave_INFO(missing.c_str(), nullptr, &b), 16);
    // A null format record is reported as 4 before the missing path.
    EXPECT_EQ(wave_read(missing.c_str(), nullptr, nullptr, &b), 4);
    EXPECT_EQ(wave_read(missing.c_str(), AsRecord(record), nullptr, nullptr), 16);
    // With a null path the all-zero record still gives 4, so the record is judged before the path.
    EXPECT_EQ(wave_write(nullptr, AsRecord(record), nullptr, 0), 4);  // an all-zero record
    EXPECT_EQ(wave_write(nullptr, AsRecord(kPcm8), nullptr, 0), 8);
    EXPECT_EQ(wave_write(missing.c_str(), AsRecord(kPcm8), nullptr, 5), 16);
    EXPECT_EQ(wave_write((dir / "no/such/dir.wav").c_str(), AsRecord(kPcm8), nullptr, 0), 8);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(VexWaveFiles, WriterLaysOutThePlainImage) {
    ScratchDir dir;
    const Bytes extra = {1, 2, 3};
    const Bytes record = Record(2, 1, 8000, 4096, 256, 4, extra);
    // Lengths 0 and 7 cover an empty data chunk and samples of odd length.
    for (const std::uint32_t length : {0u, 7u}) {
        SCOPED_TRACE(length);
        const std::string path = dir / "w.wav";
        const Bytes data = Samples(length);
        ASSERT_EQ(wave_write(path.c_str(), AsRecord(record), data.data(), length), 0);
        EXPECT_EQ(ReadAll(path), Riff({Chunk("fmt ", record), Chunk("data", data)}));
        // 28 bytes are the 12-byte RIFF header plus two 8-byte chunk headers, so nothing else may
        // lie around the record and the samples.
        EXPECT_EQ(std::filesystem::file_size(path), 28 + record.size() + length);
        // dataLength starts at 99, so the expected 0 proves wave_INFO wrote it.
        std::uint32_t formatLength = 0, dataLength = 99;
        EXPECT_EQ(wave_INFO(path.c_str(), &formatLength, &dataLength), 0);
        EXPECT_EQ(formatLength, record.size());
        EXPECT_EQ(dataLength, length);
    }
}

// In a child process: a write that the file size limit stops half-way.
int WriteBeyondTheSizeLimit(const std::string& path) {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // process. The 100000 samples run far beyond the 4096-byte limit.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const Bytes big = Samples(100000);
    return wave_write(path.c_str(), AsRecord(kPcm8), big.data(), static_cast<std::uint32_t>(big.size()));
}

// A write that fails half-way (here: the file size limit) reports 8 and
// leaves the file it was to replace as it was.
TEST(VexWaveFiles, FailedWriteKeepsTheOldFile) {
    ScratchDir dir;
    const std::string path = dir / "kept.wav";
    const Bytes old = Riff({Chunk("fmt ", kPcm8), Chunk("data", Samples(50))});
    WriteBytes(path, old);
    // EXPECT_EXIT runs the write in a child process, so the size limit never reaches the test
    // runner. The writer's code becomes the exit status.
    EXPECT_EXIT(std::_Exit(WriteBeyondTheSizeLimit(path)), ::testing::ExitedWithCode(8), "");
    EXPECT_EQ(ReadAll(path), old);
    // A single folder entry means the failed write left no second file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / ""), {}), 1);
}

TEST(VexResultTexts, TextsFitTheBuffer) {
    struct Case {
        // code picks the text; length is the buffer size handed to get_vex_err_string.
        std::uint16_t code, length;
        std::string expected;
    };
    const Case cases[] = {
        {16, 128, " Out Of Memory. "},
        {17, 128, " Unknown or not WAVE File. "},
        {1, 128, " Memory Allocation Error. "},
        {3, 128, " WAVE Don't Convert. "},
        {16, 6, " Out "},          // cut, and still terminated within the length
        {16, 1, ""},
        {16, 0, "untouched"},
        {9, 128, "untouched"},     // no text for 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        char text[130];
        std::memset(text, '#', sizeof text);
        // Bytes 0 to 128 stay '#' unless written, and byte 129 ends the string, so an untouched
        // buffer reads as 129 '#'.
        text[129] = '\0';
        // The call returns 0 even when it writes nothing, for example with length 0 or an unknown
        // code.
        EXPECT_EQ(get_vex_err_string(text, c.length, c.code), 0);
        if (c.expected == "untouched") {
            EXPECT_EQ(std::string(text), std::string(129, '#'));
            continue;
        }
        EXPECT_EQ(std::string(text), c.expected);
        // Index length is the first byte outside the buffer the call was given. With length 6, "
        // Out " fills 5 bytes and its terminator takes the sixth.
        EXPECT_EQ(text[c.length], '#');  // nothing written past the length
    }
}

}  // namespace
}  // namespace murmex::test
