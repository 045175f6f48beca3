// Conversions through the library's exports over the drivers the audio
// compression manager offers: the driver look-ups, round trips through GSM
// 6.10 and True Speech, the editor's own paths, a decode against sox's, and
// what the calls answer for buffers that are too small, records that
// describe no sound and formats no driver has.
#include <cstdlib>
#include <filesystem>

#include "VexTestFiles.h"

namespace murmex::test {
namespace {

// Room the editor keeps for any driver's record.
constexpr std::size_t kEditorRecordRoom = 51;

bool HaveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

struct Converted {
    std::uint16_t result = 0xFFFF;
    Bytes record;
    Bytes data;
};

using ConvertCall = decltype(&convertPCM_to_ACM);

// Converts into a buffer of `capacity` (with guard bytes behind it) and a
// target record whose tag is `targetTag` (the rest from `targetShape`).
Converted Convert(ConvertCall call, const Bytes& sourceRecord, const Bytes& source, Bytes targetRecord,
                  std::uint32_t capacity) {
    targetRecord.resize(kEditorRecordRoom, 0xEE);
    Bytes target(capacity + 16, 0xAB);
    std::uint32_t length = 0xDEAD;
    Converted c;
    c.result = call(AsRecord(sourceRecord), source.data(), static_cast<std::uint32_t>(source.size()),
                    AsRecord(targetRecord), target.data(), capacity, &length);
    EXPECT_EQ(Bytes(target.end() - 16, target.end()), Bytes(16, 0xAB)) << "written past the buffer";
    if (c.result == 0) {
        EXPECT_LE(length, capacity);
        c.data.assign(target.begin(), target.begin() + std::min(length, capacity));
        c.record.assign(targetRecord.begin(), targetRecord.begin() + 18 + AsRecord(targetRecord)->cbSize);
    }
    return c;
}

Bytes TagOnly(std::uint16_t tag) { return Record(tag, 0, 0, 0, 0, 0); }

TEST(VexConvert, EveryDriverIsFoundAndItsRecordsFitTheEditor) {
    // PCM, MS ADPCM, A-law, mu-law, IMA ADPCM, True Speech, GSM 6.10.
    for (const std::uint16_t tag : {1, 2, 6, 7, 17, 34, 49}) {
        SCOPED_TRACE(tag);
        const std::uint32_t driver = find_driver(tag);
        ASSERT_NE(driver, 0u);
        const std::uint32_t size = get_format_size(driver, tag);
        EXPECT_GE(size, 18u);
        EXPECT_LE(size, kEditorRecordRoom);
        Bytes record(kEditorRecordRoom + 1, 0xEE);
        ASSERT_EQ(get_driver_format(driver, tag, AsRecord(record)), 0);
        EXPECT_EQ(AsRecord(record)->wFormatTag, tag);
        EXPECT_LE(18u + AsRecord(record)->cbSize, size);
        // The driver's room is cleared behind the record, and nothing past it is written.
        EXPECT_EQ(std::count(record.begin() + 18 + AsRecord(record)->cbSize, record.begin() + size, 0xEE), 0);
        EXPECT_EQ(Bytes(record.begin() + size, record.end()), Bytes(kEditorRecordRoom + 1 - size, 0xEE));
    }
    EXPECT_EQ(find_driver(0x5555), 0u);
    EXPECT_EQ(get_format_size(0, 1), 0u);
    Bytes record(kEditorRecordRoom, 0xEE);
    EXPECT_EQ(get_driver_format(0, 1, AsRecord(record)), 5);
    EXPECT_EQ(get_driver_format(find_driver(49), 0x5555, AsRecord(record)), 5);
}

struct RoundTrip {
    std::uint16_t tag;
    std::uint16_t blockAlign;
    std::uint32_t sourceBlock;  // PCM bytes per coded block
    double minimumSnrDb;
};

TEST(VexConvert, RoundTripsThroughTheSpeechCodecs) {
    const Bytes pcm = Tone16(8000, 8000);  // one second
    const Bytes pcmRecord = PcmRecord(8000, 16, 1);
    for (const RoundTrip& r : {RoundTrip{49, 65, 640, 8.0}, RoundTrip{34, 32, 480, 3.0}}) {
        SCOPED_TRACE(r.tag);
        const std::uint32_t blocks = (8000 * 2 + r.sourceBlock - 1) / r.sourceBlock;
        const Converted coded = Convert(convertPCM_to_ACM, pcmRecord, pcm, TagOnly(r.tag), blocks * r.blockAlign);
        ASSERT_EQ(coded.result, 0);
        EXPECT_EQ(coded.data.size(), blocks * r.blockAlign);
        EXPECT_EQ(AsRecord(coded.record)->wFormatTag, r.tag);
        EXPECT_EQ(AsRecord(coded.record)->nBlockAlign, r.blockAlign);

        const Converted back = Convert(convertACM_to_PCM, coded.record, coded.data, TagOnly(1), blocks * r.sourceBlock);
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(back.data.size(), blocks * r.sourceBlock);
        const WAVEFORMATEX& f = *AsRecord(back.record);
        EXPECT_EQ(f.wFormatTag, 1);
        EXPECT_EQ(f.nSamplesPerSec, 8000u);
        EXPECT_EQ(f.nAvgBytesPerSec, f.nSamplesPerSec * f.nBlockAlign);
        EXPECT_EQ(f.wBitsPerSample, 16);
        // The codecs keep the waveform, give or take a few samples of delay.
        double best = -100;
        for (std::size_t delay = 0; delay < 120; ++delay) {
            const auto a = Samples16(pcm);
            auto b = Samples16(back.data);
            b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(delay));
            best = std::max(best, SnrDb(a, b));
        }
        EXPECT_GT(best, r.minimumSnrDb);
    }
}

// The editor saves its 8-bit working format as GSM 6.10 into a buffer sized
// for the coded result: every block of the sound must arrive, although the
// 16-bit intermediate is twice the source and eight times the result.
TEST(VexConvert, EightBitSoundReachesGsmWhole) {
    Bytes pcm8(8000);
    for (std::size_t i = 0; i < pcm8.size(); ++i) pcm8[i] = static_cast<std::uint8_t>(128 + 90 * std::sin(i * 0.3));
    const Converted exact = Convert(convertPCM_to_mem, PcmRecord(8000, 8, 1), pcm8, TagOnly(49), 25 * 65);
    ASSERT_EQ(exact.result, 0);
    EXPECT_EQ(exact.data.size(), 25u * 65);
    // One byte short is refused, not cut.
    EXPECT_EQ(Convert(convertPCM_to_mem, PcmRecord(8000, 8, 1), pcm8, TagOnly(49), 25 * 65 - 1).result, 16);

    const Converted back = Convert(convertGSM_to_mem, exact.record, exact.data, TagOnly(1), 16000);
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.data.size(), 16000u);
    EXPECT_EQ(Convert(convertGSM_to_mem, exact.record, exact.data, TagOnly(1), 15999).result, 16);
}

// The editor brings what it opens to 8 kHz 8-bit mono; the target record's
// shape decides, its tag only picks the driver.
TEST(VexConvert, PcmTakesTheShapeOfTheTargetRecord) {
    const Bytes stereo = Tone16(44100, 44100, 2);
    const Converted c = Convert(convertPCM_to_PCM, PcmRecord(44100, 16, 2), stereo, PcmRecord(8000, 8, 1), 8100);
    ASSERT_EQ(c.result, 0);
    EXPECT_NEAR(static_cast<double>(c.data.size()), 8000, 16);
    EXPECT_EQ(c.record, PcmRecord(8000, 8, 1));
    // The tone is there, around the middle of the 8-bit range.
    double sum = 0, squares = 0;
    for (const std::uint8_t v : c.data) {
        sum += v;
        squares += (v - 128.0) * (v - 128.0);
    }
    EXPECT_NEAR(sum / c.data.size(), 128, 2);
    EXPECT_GT(std::sqrt(squares / c.data.size()), 10);
}

TEST(VexConvert, RefusedConversionsSayWhy) {
    const Bytes pcm = Tone16(8000, 800);
    const Bytes pcmRecord = PcmRecord(8000, 16, 1);
    const Bytes noChannels = Record(1, 0, 8000, 16000, 2, 16);
    const Bytes gsmAt11k = Record(49, 1, 11025, 2239, 65, 0, {0x40, 0x01});
    struct Case {
        const char* name;
        ConvertCall call;
        Bytes source, target;
        std::uint16_t result;
    };
    const Case cases[] = {
        {"noDriverForTheTarget", convertPCM_to_ACM, pcmRecord, TagOnly(0x5555), 2},
        {"noDriverForTheSource", convertACM_to_PCM, Record(0x5555, 1, 8000, 1000, 10, 0), TagOnly(1), 2},
        {"noDriverForTheShape", convertPCM_to_PCM, pcmRecord, Record(0x5555, 1, 8000, 8000, 1, 8), 2},
        {"sourceWithoutChannels", convertPCM_to_ACM, noChannels, TagOnly(49), 4},
        {"shapeWithoutRate", convertPCM_to_PCM, pcmRecord, Record(1, 1, 0, 0, 1, 8), 4},
        {"noStreamAtThatRate", convertACM_to_PCM, gsmAt11k, TagOnly(1), 6},
        {"noPcmFormatOfThatTag", convertACM_to_PCM, gsmAt11k, TagOnly(0x5555), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(c.call, c.source, pcm, c.target, 100000).result, c.result);
    }
    Bytes target(kEditorRecordRoom);
    std::uint32_t length = 0;
    Bytes out(100);
    EXPECT_EQ(convertPCM_to_ACM(nullptr, pcm.data(), 10, AsRecord(target), out.data(), 100, &length), 4);
    EXPECT_EQ(convertPCM_to_ACM(AsRecord(pcmRecord), pcm.data(), 10, nullptr, out.data(), 100, &length), 4);
    EXPECT_EQ(convertPCM_to_ACM(AsRecord(pcmRecord), nullptr, 10, AsRecord(target), out.data(), 100, &length), 16);
    EXPECT_EQ(convertPCM_to_ACM(AsRecord(pcmRecord), pcm.data(), 10, AsRecord(target), nullptr, 100, &length), 16);
    EXPECT_EQ(convertPCM_to_ACM(AsRecord(pcmRecord), pcm.data(), 10, AsRecord(target), out.data(), 100, nullptr), 16);
}

// A GSM 6.10 file decodes to almost ten times its size: the whole sound
// comes back, and it is the sound sox decodes from the same file.
TEST(VexConvert, FilesRoundTripAndDecodeAsSoxDoes) {
    ScratchDir dir;
    const std::string source = dir / "tone.wav", gsm = dir / "gsm.wav", back = dir / "back.wav";
    const Bytes pcm = Tone16(8000, 16000);
    const Bytes record = PcmRecord(8000, 16, 1);
    ASSERT_EQ(wave_write(source.c_str(), AsRecord(record), pcm.data(), static_cast<std::uint32_t>(pcm.size())), 0);
    ASSERT_EQ(convertPCMfile_to_file(source.c_str(), gsm.c_str(), 49), 0);
    ASSERT_EQ(convertPCMfile_to_file(gsm.c_str(), back.c_str(), 1), 0);
    std::uint32_t formatLength = 0, dataLength = 0;
    ASSERT_EQ(wave_INFO(gsm.c_str(), &formatLength, &dataLength), 0);
    EXPECT_EQ(formatLength, 20u);
    EXPECT_EQ(dataLength, 50u * 65);
    ASSERT_EQ(wave_INFO(back.c_str(), &formatLength, &dataLength), 0);
    EXPECT_EQ(dataLength, pcm.size());

    if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
    const std::string soxOut = dir / "sox.raw";
    ASSERT_EQ(std::system(("sox -q " + gsm + " -t raw -e signed -b 16 " + soxOut).c_str()), 0);
    const Bytes ours = [&] {
        const Bytes image = ReadAll(back);
        return Bytes(image.end() - dataLength, image.end());
    }();
    EXPECT_GT(SnrDb(Samples16(ReadAll(soxOut)), Samples16(ours)), 40);
}

TEST(VexConvert, FileConversionFailuresWriteNothing) {
    ScratchDir dir;
    const std::string source = dir / "tone.wav", notWave = dir / "text.wav", target = dir / "out.wav";
    const Bytes pcm = Tone16(8000, 800);
    ASSERT_EQ(wave_write(source.c_str(), AsRecord(PcmRecord(8000, 16, 1)), pcm.data(), 1600), 0);
    WriteBytes(notWave, Bytes(100, 'x'));
    struct Case {
        std::string from, to;
        std::uint16_t tag, result;
    };
    const Case cases[] = {
        {dir / "missing.wav", target, 49, 8},
        {notWave, target, 49, 17},
        {source, target, 0x5555, 2},
        {source, dir / "no/dir/out.wav", 49, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        EXPECT_EQ(convertPCMfile_to_file(c.from.c_str(), c.to.c_str(), c.tag), c.result);
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

}  // namespace
}  // namespace murmex::test
