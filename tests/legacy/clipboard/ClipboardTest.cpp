/*
 * Exercises the vexdll clipboard wave calls (copy, info, read and the clipboard check) over three
 * backings: the process's own slot when neither host nor variable is set, a file named by
 * MURMEX_CLIPBOARD as "file:PATH", and a program's clipboard registered through vex_SetHost. The
 * helpers build an 18-byte PCM format record, patterned samples, and RIFF blocks assembled chunk
 * by chunk, so that one chunk can be damaged and the returned code checked. SetUp and TearDown
 * clear both the host and the variable, so each test starts on the process slot. FixedClipboard
 * returns fixed answers, so failures a real clipboard can produce can be replayed in order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexdll.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A program's message box that keeps what it was asked to show.
struct Boxes {
    // Caption and text joined by '|'; the tests compare whole entries.
    std::vector<std::string> shown;  // "caption|text"
    static void Show(void* context, VexWindow, const char* caption, const char* text) {
        static_cast<Boxes*>(context)->shown.push_back(std::string(caption) + "|" + text);
    }
};

// A program's clipboard with a fixed answer, for the failures a real one has.
struct FixedClipboard {
    Boxes boxes;
    std::int32_t getAnswer = 0;
    std::int32_t putAnswer = 0;
    std::int32_t formatsAnswer = 0;
    Bytes image;
    bool lendNothing = false;
    int freed = 0;

    // Every callback finds this object again through ops.context, so the FixedClipboard must
    // outlive its registration.
    VexHostOps Ops() {
        VexHostOps ops{};
        ops.size = sizeof ops;
        ops.context = this;
        ops.message_box = Boxes::Show;
        // The bytes are kept only when putAnswer is 0, so a failing answer leaves image empty.
        ops.clipboard_put_wave = [](void* c, VexWindow, const std::uint8_t* data, std::uint32_t length) {
            auto* self = static_cast<FixedClipboard*>(c);
            if (self->putAnswer == 0) self->image.assign(data, data + length);
            return self->putAnswer;
        };
        // Lends image's own buffer, or null under lendNothing, and reports the length even when
        // the pointer is null.
        ops.clipboard_get_wave = [](void* c, VexWindow, std::uint8_t** data, std::uint32_t* length) {
            auto* self = static_cast<FixedClipboard*>(c);
            *data = self->lendNothing ? nullptr : self->image.data();
            *length = static_cast<std::uint32_t>(self->image.size());
            return self->getAnswer;
        };
        // Counts the returns, so a test can check that each lent block is given back once.
        ops.clipboard_free = [](void* c, std::uint8_t*) { ++static_cast<FixedClipboard*>(c)->freed; };
        // A negative answer is returned before any format is listed. Otherwise three formats are
        // listed, and the check's expected box shows only numbers 1 and 2, so the 40000 entry is
        // left out.
        ops.clipboard_formats = [](void* c, VexWindow, void (*each)(void*, std::uint32_t, const char*), void* e) {
            auto* self = static_cast<FixedClipboard*>(c);
            if (self->formatsAnswer < 0) return self->formatsAnswer;
            each(e, 40000, "application/x-beyond-the-listed-numbers");
            each(e, 2, "audio/wav");
            each(e, 1, "text/plain");
            return std::int32_t{3};
        };
        return ops;
    }
};

// An 8 kHz mono 8-bit record with `extra` extra bytes 0xA0, 0xA1, ...
Bytes FormatRecord(std::uint16_t extra = 0) {
    // Tag, 1 channel, 8000 Hz, 8000 bytes/s, block align 1, 8 bits, and extra as the size of the
    // trailing bytes. The tests count a plain record as 18 bytes.
    WAVEFORMATEX head{VEX_FORMAT_PCM, 1, 8000, 8000, 1, 8, extra};
    Bytes record(sizeof head + extra);
    std::memcpy(record.data(), &head, sizeof head);
    for (std::uint16_t i = 0; i < extra; ++i) record[sizeof head + i] = static_cast<std::uint8_t>(0xA0 + i);
    return record;
}

Bytes Samples(std::size_t n) {
    Bytes s(n);
    // i * 7 + 3, wrapping at 256, so that a shifted or dropped byte breaks equality.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return s;
}

// Appends v least significant byte first, as RIFF sizes are stored.
void Le32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Text(Bytes& b, const char* t) { b.insert(b.end(), t, t + std::strlen(t)); }

// A block built chunk by chunk, so that a test can leave out or damage one.
struct Chunks {
    const char* riff = "RIFF";
    const char* wave = "WAVE";
    Bytes before;
    const char* fmtTag = "fmt ";
    std::uint32_t fmtLength = 18;
    const char* dataTag = "data";
    std::uint32_t dataLength = 40;
};
// The RIFF size is first written as 0 and patched at the end to the total minus 8. fmtLength and
// dataLength come from Chunks, not from the bytes given, so a block can claim lengths it does not
// hold. With nothing before fmt, the headers add 28 bytes; an 18-byte record and 40 samples give
// 86 bytes, size field 78.
Bytes Block(const Chunks& c, const Bytes& record, const Bytes& samples) {
    Bytes b;
    Text(b, c.riff);
    Le32(b, 0);
    Text(b, c.wave);
    b.insert(b.end(), c.before.begin(), c.before.end());
    Text(b, c.fmtTag);
    const std::uint32_t fmtLength = c.fmtLength;
    Le32(b, fmtLength);
    b.insert(b.end(), record.begin(), record.end());
    Text(b, c.dataTag);
    Le32(b, c.dataLength);
    b.insert(b.end(), samples.begin(), samples.end());
    const std::uint32_t form = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(form >> (8 * i));
    return b;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops any host a previous test left. remove_all clears a directory left by an earlier
        // run with the same pid and test name.
        vex_SetHost(nullptr);
        dir_ = fs::temp_directory_path() / ("vexclip-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "clipboard.wav";
        unsetenv("MURMEX_CLIPBOARD");
    }
    void TearDown() override {
        vex_SetHost(nullptr);
        unsetenv("MURMEX_CLIPBOARD");
        fs::remove_all(dir_);
    }
    void UseFile() { setenv("MURMEX_CLIPBOARD", ("file:" + file_.string()).c_str(), 1); }
    void PutFileBlock(const Bytes& block) {
        std::ofstream(file_, std::ios::binary).write(reinterpret_cast<const char*>(block.data()), block.size());
    }

    // Copies, then reads back through both readers and checks every byte.
    void RoundTrip(const Bytes& record, const Bytes& samples) {
        // The record's bytes are read as a WAVEFORMATEX, so a record needs at least the 18 bytes
        // FormatRecord builds.
        const auto* format = reinterpret_cast<const WAVEFORMATEX*>(record.data());
        const std::uint8_t none = 0;  // a pointer that is not NULL for no samples
        ASSERT_EQ(ClipBoardCopy_WAVE(nullptr, format, samples.empty() ? &none : samples.data(), samples.size()), 0);
        std::uint32_t formatLength = 0, dataLength = 0;
        ASSERT_EQ(ClipBoardINFO_WAVE(nullptr, &formatLength, &dataLength), 0);
        EXPECT_EQ(formatLength, record.size());
        EXPECT_EQ(dataLength, samples.size());

        // One byte past dataLength is set to 0xEE, and capacity is exactly dataLength, so a write
        // beyond the capacity shows in that byte.
        Bytes readRecord(formatLength), readSamples(dataLength + 1, 0xEE);
        std::uint32_t capacity = dataLength;
        ASSERT_EQ(ClipBoardRead_WAVE(nullptr, reinterpret_cast<WAVEFORMATEX*>(readRecord.data()), readSamples.data(),
                                     &capacity),
                  0);
        EXPECT_EQ(readRecord, record);
        EXPECT_EQ(Bytes(readSamples.begin(), readSamples.end() - 1), samples);
        EXPECT_EQ(readSamples.back(), 0xEE) << "written past the capacity";
    }

    fs::path dir_, file_;
};

TEST_F(ClipboardTest, RoundTripsThroughTheProcessSlot) {
    RoundTrip(FormatRecord(), Samples(1000));
    RoundTrip(FormatRecord(2), Samples(1));
    RoundTrip(FormatRecord(), Samples(0));
}

TEST_F(ClipboardTest, RoundTripsThroughAFileThatAnotherProcessSees) {
    UseFile();
    std::uint32_t formatLength = 0, dataLength = 0;
    // Before any copy the file does not exist, and info answers 1.
    EXPECT_EQ(ClipBoardINFO_WAVE(nullptr, &formatLength, &dataLength), 1) << "no file is no wave";

    const Bytes record = FormatRecord(2), samples = Samples(777);
    RoundTrip(record, samples);
    // The file holds the whole image: 28 + format + data bytes, nothing left beside it.
    std::ifstream in(file_, std::ios::binary);
    const Bytes image{std::istreambuf_iterator<char>(in), {}};
    // 28 bytes are the 12-byte RIFF/WAVE head plus the 8-byte headers of fmt and data.
    ASSERT_EQ(image.size(), 28 + record.size() + samples.size());
    Chunks layout;
    layout.fmtLength = record.size();
    layout.dataLength = samples.size();
    EXPECT_EQ(image, Block(layout, record, samples));
    // Only clipboard.wav is left, so no temporary file remains beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

// With 299 bytes of room for 300 samples, read returns 16, rewrites capacity to the 300 needed,
// leaves the buffer unchanged and still fills in the record.
TEST_F(ClipboardTest, ReadReportsTheNeededLengthWhenTheBufferIsShort) {
    const Bytes record = FormatRecord();
    const Bytes samples = Samples(300);
    ASSERT_EQ(ClipBoardCopy_WAVE(nullptr, reinterpret_cast<const WAVEFORMATEX*>(record.data()), samples.data(), 300), 0);
    Bytes readRecord(18), buffer(299, 0xEE);
    std::uint32_t capacity = 299;
    EXPECT_EQ(ClipBoardRead_WAVE(nullptr, reinterpret_cast<WAVEFORMATEX*>(readRecord.data()), buffer.data(), &capacity),
              16);
    EXPECT_EQ(capacity, 300u);
    EXPECT_EQ(buffer, Bytes(299, 0xEE));
    EXPECT_EQ(readRecord, record) << "the record is handed out even when the samples do not fit";
}

// A null sample pointer or a null format, with a length of 10, still returns 0, but creates no
// file.
TEST_F(ClipboardTest, NoDataCopiesNothing) {
    UseFile();
    const Bytes record = FormatRecord();
    EXPECT_EQ(ClipBoardCopy_WAVE(nullptr, reinterpret_cast<const WAVEFORMATEX*>(record.data()), nullptr, 10), 0);
    EXPECT_EQ(ClipBoardCopy_WAVE(nullptr, nullptr, record.data(), 10), 0);
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ClipboardTest, DamagedBlocksAreRefusedWithTheirCodes) {
    UseFile();
    const Bytes record = FormatRecord();
    const Bytes samples = Samples(40);
    Bytes list;
    Text(list, "LIST");
    Le32(list, 4);
    Text(list, "INFO");
    Bytes shortRecord(record.begin(), record.begin() + 16);
    struct Case {
        const char* name;
        Bytes block;
        std::uint16_t code;
        std::uint32_t formatLength, dataLength;
    };
    // Applies one change to the default chunks. The record defaults to the 18-byte one, and the
    // 16-byte case passes a record cut to match.
    const auto block = [&](auto change, const Bytes& rec = FormatRecord()) {
        Chunks c;
        change(c);
        return Block(c, rec, samples);
    };
    const auto keep = [](Chunks&) {};
    const Bytes whole = block(keep);
    // Info and read return the same code, and on failure both lengths stay 0. A LIST chunk before
    // fmt is skipped. A 16-byte fmt chunk still reports a format length of 18. A data length of
    // 4000 reports only the 40 bytes present. Cutting the 86-byte block to 38 ends it inside the
    // format record, giving 17.
    const Case cases[] = {
        {"whole", whole, 0, 18, 40},
        {"other chunk first", block([&](Chunks& c) { c.before = list; }), 0, 18, 40},
        {"16-byte format chunk", block([](Chunks& c) { c.fmtLength = 16; }, shortRecord), 0, 18, 40},
        {"data cut short", block([](Chunks& c) { c.dataLength = 4000; }), 0, 18, 40},
        {"38 bytes", Bytes(whole.begin(), whole.begin() + 38), 17, 0, 0},
        {"not RIFF", block([](Chunks& c) { c.riff = "RIFX"; }), 3, 0, 0},
        {"not WAVE", block([](Chunks& c) { c.wave = "AVI "; }), 3, 0, 0},
        {"no fmt", block([](Chunks& c) { c.fmtTag = "fmx "; }), 17, 0, 0},
        {"no data", block([](Chunks& c) { c.dataTag = "dat "; }), 17, 0, 0},
        {"format past the block", block([](Chunks& c) { c.fmtLength = 4000; }), 17, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutFileBlock(c.block);
        std::uint32_t formatLength = 0, dataLength = 0;
        EXPECT_EQ(ClipBoardINFO_WAVE(nullptr, &formatLength, &dataLength), c.code);
        EXPECT_EQ(formatLength, c.formatLength);
        EXPECT_EQ(dataLength, c.dataLength);
        Bytes readRecord(18), buffer(64);
        // 64 bytes hold the 40 samples, so the successful cases cannot return 16.
        std::uint32_t capacity = buffer.size();
        EXPECT_EQ(ClipBoardRead_WAVE(nullptr, reinterpret_cast<WAVEFORMATEX*>(readRecord.data()), buffer.data(),
                                     &capacity),
                  c.code);
    }
}

// Replays answers in order. A refused put still lets copy return 0 with nothing stored. A stored
// block is read and then freed once. A refused get makes info and read return 1. A null lent block
// makes info return 2 with one message box.
TEST_F(ClipboardTest, AProgramsClipboardThatFails) {
    FixedClipboard host;
    const VexHostOps ops = host.Ops();
    ASSERT_EQ(vex_SetHost(&ops), 0);
    const Bytes record = FormatRecord();
    const Bytes samples = Samples(50);
    std::uint32_t formatLength = 0, dataLength = 0;

    host.putAnswer = 1;  // cannot be opened: nothing placed, and still done
    EXPECT_EQ(ClipBoardCopy_WAVE(nullptr, reinterpret_cast<const WAVEFORMATEX*>(record.data()), samples.data(), 50), 0);
    EXPECT_TRUE(host.image.empty());

    host.putAnswer = 0;
    ASSERT_EQ(ClipBoardCopy_WAVE(nullptr, reinterpret_cast<const WAVEFORMATEX*>(record.data()), samples.data(), 50), 0);
    // 28 bytes of headers + the 18-byte record + 50 samples.
    EXPECT_EQ(host.image.size(), 28 + 18 + 50u);
    EXPECT_EQ(ClipBoardINFO_WAVE(nullptr, &formatLength, &dataLength), 0);
    EXPECT_EQ(dataLength, 50u);
    EXPECT_EQ(host.freed, 1) << "the program's copy is given back";

    host.getAnswer = -1;  // cannot be opened: told apart from success
    EXPECT_EQ(ClipBoardINFO_WAVE(nullptr, &formatLength, &dataLength), 1);
    std::uint32_t capacity = 50;
    EXPECT_EQ(ClipBoardRead_WAVE(nullptr, nullptr, nullptr, &capacity), 1);

    host.getAnswer = 0;
    host.lendNothing = true;
    EXPECT_EQ(ClipBoardINFO_WAVE(nullptr, &formatLength, &dataLength), 2);
    // Only the lent-nothing failure shows a box; the earlier failures stayed silent.
    EXPECT_EQ(host.boxes.shown, std::vector<std::string>{"ClipBoardTest|Out of memory. lpClipData"});
}

// 0xFFFFFFF0 plus the 46 bytes of headers and record passes 2^32, so copy returns 1 with
// "ClipBoard|Out of memory." and never calls put. Only one byte stands behind the pointer.
TEST_F(ClipboardTest, ABlockBeyondThirtyTwoBitsIsNotBuilt) {
    FixedClipboard host;
    const VexHostOps ops = host.Ops();
    ASSERT_EQ(vex_SetHost(&ops), 0);
    const Bytes record = FormatRecord();
    const std::uint8_t oneByte = 0;
    // Refused before a byte of the claimed data is read.
    EXPECT_EQ(ClipBoardCopy_WAVE(nullptr, reinterpret_cast<const WAVEFORMATEX*>(record.data()), &oneByte, 0xFFFFFFF0u),
              1);
    EXPECT_EQ(host.boxes.shown, std::vector<std::string>{"ClipBoard|Out of memory."});
    EXPECT_TRUE(host.image.empty());
}

TEST_F(ClipboardTest, TheClipboardCheckShowsFormatsAndTheBlock) {
    struct Case {
        const char* name;
        std::int32_t getAnswer, formatsAnswer;
        bool lendNothing;
        std::int32_t result;
        std::vector<std::string> boxes;
    };
    // The count says 3 while only formats 1 and 2 are named.
    const std::string formats =
        "ClipBoardTest| Count : 3 \n Format : 1 \n Name : text/plain\n Format : 2 \n Name : audio/wav";
    // Check returns 1 only when a wave block is read. In the first case the last box ends in
    // "RIFF" followed by one character of value 28 + 18 + 8 - 8 = 46, the low byte of the RIFF
    // size of an 8-sample block. The size's next byte is 0 and ends the text. When the clipboard
    // cannot be opened, only a "Count : 0" box appears.
    const Case cases[] = {
        {"wave", 0, 0, false, 1,
         {formats, "ClipBoardTest|Open Clipboard.", "ClipBoardTest|GetClipboardData. CF_WAVE = 12",
          std::string("ClipBoardTest| Count : 3 \n Text : RIFF") + char(28 + 18 + 8 - 8)}},
        {"no wave", 1, 0, false, 0,
         {formats, "ClipBoardTest|Open Clipboard.", "ClipBoardTest| Count : 3 \n Data : 0 \n Error : 0"}},
        {"block unreadable", 0, 0, true, 0,
         {formats, "ClipBoardTest|Open Clipboard.", "ClipBoardTest|Out of memory. lpClipData"}},
        {"cannot open", -1, -1, false, 0, {"ClipBoardTest| Count : 0 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedClipboard host;
        const VexHostOps ops = host.Ops();
        ASSERT_EQ(vex_SetHost(&ops), 0);
        const Bytes record = FormatRecord();
        const Bytes samples = Samples(8);
        ASSERT_EQ(ClipBoardCopy_WAVE(nullptr, reinterpret_cast<const WAVEFORMATEX*>(record.data()), samples.data(), 8), 0);
        host.getAnswer = c.getAnswer;
        host.formatsAnswer = c.formatsAnswer;
        host.lendNothing = c.lendNothing;
        EXPECT_EQ(ClipBoardTest(nullptr), c.result);
        EXPECT_EQ(host.boxes.shown, c.boxes);
        // The host is cleared before the loop's FixedClipboard goes out of scope, since the
        // registered context points at it.
        vex_SetHost(nullptr);
    }
}

// Without a host, the boxes go to stderr, prefixed "ClipBoardTest: ". Before the copy the check
// returns 0 after "Count : 0" and "Open Clipboard." After a one-sample copy it returns 1 and lists
// one format, audio/wav.
TEST_F(ClipboardTest, TheHeadlessCheckListsTheWave) {
    UseFile();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ClipBoardTest(nullptr), 0);
    const Bytes record = FormatRecord();
    // The record's first byte serves as the single sample.
    ASSERT_EQ(ClipBoardCopy_WAVE(nullptr, reinterpret_cast<const WAVEFORMATEX*>(record.data()), record.data(), 1), 0);
    EXPECT_EQ(ClipBoardTest(nullptr), 1);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("ClipBoardTest:  Count : 0 \nClipBoardTest: Open Clipboard.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ClipBoardTest:  Count : 1 \n Format : 1 \n Name : audio/wav\n"), std::string::npos) << out;
}

}  // namespace
