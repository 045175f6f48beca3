// Recording through the exports on the virtual device at its real pace,
// hearing a WAV file: the file written holds exactly what the device
// delivered under a header with the final lengths, also for a stop before
// the first buffer filled and for no sound at all; a device that does not
// open leaves no file, and a path that cannot take a file opens nothing.
#include <sys/stat.h>

#include "VexWaveTest.h"

namespace murmex::legacy::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kNoFile = 0xFFFF;

// The format record followed by its extra bytes.
#pragma pack(push, 1)
struct FormatWithExtra {
    WAVEFORMATEX format;
    std::uint8_t extra[2];
};
#pragma pack(pop)

// The samples of a recording file after checking its header: form size
// T - 8, the format chunk holding `record`, data length T - 46 - extra.
Bytes RecordedData(const std::string& path, std::span<const std::uint8_t> record) {
    const Bytes file = murmex::test::ReadAll(path);
    const std::size_t header = 28 + record.size();
    if (file.size() < header) {
        ADD_FAILURE() << "a file of " << file.size() << " bytes";
        return {};
    }
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Bytes({'R', 'I', 'F', 'F'}));
    EXPECT_EQ(ReadLE32(file, 4), file.size() - 8);
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 16), Bytes({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}));
    EXPECT_EQ(ReadLE32(file, 16), record.size());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), file.begin() + 20));
    EXPECT_EQ(Bytes(file.begin() + 20 + record.size(), file.begin() + 24 + record.size()),
              Bytes({'d', 'a', 't', 'a'}));
    EXPECT_EQ(ReadLE32(file, 24 + record.size()), file.size() - header);
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(header), file.end());
}

std::span<const std::uint8_t> RecordOf(const WAVEFORMATEX& format) {
    return {reinterpret_cast<const std::uint8_t*>(&format), sizeof format + format.cbSize};
}

class VexRecord : public VexWaveTest {
protected:
    // The device hears a tone of `frames` bytes, then silence.
    void HearTone(std::uint32_t frames) {
        const std::string in = Scratch("in.wav");
        murmex::test::WriteTone8Wav(in, 8000, frames);
        heard_ = *WaveData(in);
        UseAudio("virtual,in=" + in);
    }
    // What the device delivered in its first `length` bytes.
    Bytes Heard(std::size_t length) const {
        Bytes bytes = heard_;
        bytes.resize(length, 0x80);
        return bytes;
    }

    // Records into `path` through one buffer of `length` bytes for `ms`.
    void Record(const std::string& path, std::uint32_t length, int ms) {
        std::vector<char> buffer(length), copy(length);
        WaveInRecordState record{};
        HWAVEIN device = nullptr;
        ASSERT_EQ(wave_In_DOpen(&device, path.c_str(), &format_, &record), 0u);
        ASSERT_EQ(wave_In_Start(device, &record, buffer.data(), copy.data(), length), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        EXPECT_EQ(wave_In_Stop(device, &record), 0u);
        EXPECT_EQ(wave_In_DClose(device, &format_, &record), 0u);
        EXPECT_EQ(record.file, nullptr);
    }

    const WAVEFORMATEX format_ = Pcm8Mono(8000);
    Bytes heard_;
};

// 2000-byte buffers, as the editor records: each fills in 250 ms.
TEST_F(VexRecord, FileHoldsWhatTheDeviceDelivered) {
    HearTone(6000);
    const std::string path = Scratch("recording");
    Record(path, 2000, 600);
    const Bytes data = RecordedData(path, RecordOf(format_));
    EXPECT_GT(data.size(), 2000u) << "the buffer went round at least once";
    EXPECT_EQ(data, Heard(data.size()));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(VexRecord, StopBeforeTheFirstBufferFilledWritesWhatItHolds) {
    HearTone(6000);
    const std::string path = Scratch("recording");
    Record(path, 40000, 200);
    const Bytes data = RecordedData(path, RecordOf(format_));
    EXPECT_GT(data.size(), 0u);
    EXPECT_LT(data.size(), 40000u);
    EXPECT_EQ(data, Heard(data.size()));
}

// A buffer the caller adds comes back in turn; as it is longer than the
// copy buffer, only what fits there goes into the file (2000 of its 3000
// bytes), and the record's own buffer goes on after it.
TEST_F(VexRecord, AddedBufferGivesWhatTheCopyBufferHolds) {
    HearTone(8000);
    const std::string path = Scratch("recording");
    std::vector<char> buffer(2000), copy(2000), added(3000);
    WaveInRecordState record{};
    WAVEHDR extra{added.data(), 3000, 0, 0, 0, 0, nullptr, 0};
    HWAVEIN device = nullptr;
    ASSERT_EQ(wave_In_DOpen(&device, path.c_str(), &format_, &record), 0u);
    ASSERT_EQ(wave_In_Start(device, &record, buffer.data(), copy.data(), 2000), 0u);
    ASSERT_EQ(wave_In_AddBuf(device, &extra), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // both back once
    EXPECT_EQ(wave_In_Stop(device, &record), 0u);
    EXPECT_EQ(wave_In_DClose(device, &format_, &record), 0u);
    const Bytes data = RecordedData(path, RecordOf(format_));
    ASSERT_GT(data.size(), 4000u);
    Bytes expected = Heard(data.size() + 1000);
    expected.erase(expected.begin() + 4000, expected.begin() + 5000);  // the added buffer's last third
    EXPECT_EQ(data, expected);
}

TEST_F(VexRecord, NoSoundLeavesAHeaderOfAnEmptyWave) {
    UseAudio("virtual");
    FormatWithExtra withExtra{Pcm8Mono(8000), {0xAB, 0xCD}};
    withExtra.format.cbSize = 2;
    for (const WAVEFORMATEX* format : {&format_, const_cast<const WAVEFORMATEX*>(&withExtra.format)}) {
        const std::string path = Scratch("silence");
        WaveInRecordState record{};
        HWAVEIN device = nullptr;
        ASSERT_EQ(wave_In_DOpen(&device, path.c_str(), format, &record), 0u);
        EXPECT_EQ(wave_In_DClose(device, format, &record), 0u);
        EXPECT_EQ(fs::file_size(path), 46u + format->cbSize);
        EXPECT_EQ(RecordedData(path, RecordOf(*format)), Bytes{});
    }
}

TEST_F(VexRecord, DeviceThatDoesNotOpenLeavesNoFile) {
    UseAudio("virtual,fail=open");
    const std::string path = Scratch("recording");
    WaveInRecordState record{};
    HWAVEIN device = nullptr;
    EXPECT_EQ(wave_In_DOpen(&device, path.c_str(), &format_, &record), 4u);  // the device is taken
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(record.file, nullptr);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "WAVE In Error.");
    EXPECT_NE(boxes[0].text.find("busy"), std::string::npos) << boxes[0].text;
}

// No folder, or a pipe nobody reads (which would hang a plain open): no
// file, no device, no box; the file calls refuse a record without a file.
TEST_F(VexRecord, PathThatCannotTakeAFileOpensNothing) {
    UseAudio("virtual");
    const std::string pipe = Scratch("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {Scratch("no/such/folder"), pipe}) {
        WaveInRecordState record{};
        HWAVEIN device = nullptr;
        EXPECT_EQ(wave_In_DOpen(&device, path.c_str(), &format_, &record), kNoFile) << path;
        EXPECT_EQ(device, nullptr);
        EXPECT_EQ(wave_In_fOpen(&format_, &record, path.c_str()), 8u) << path;
        EXPECT_EQ(record.file, nullptr);
        EXPECT_EQ(wave_In_fWrite(&record, 0), 8u);
        EXPECT_EQ(wave_In_fclose(&format_, &record), 8u);
    }
    EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace murmex::legacy::test
