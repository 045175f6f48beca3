// Playing through the exports on the virtual device, which records what it
// plays into a WAV file: double-buffered stretches come out byte for byte
// in alternating headers, a stop ends a play midway, an empty stretch is
// refused, a pause holds the sound, a single header plays its stretch, and
// failures show their box.
#include "VexWaveTest.h"

namespace murmex::legacy::test {
namespace {

constexpr std::uint32_t kEmpty = 0xFFFF;
constexpr std::uint32_t kInQueue = 0x10;

struct Chunk {
    std::uint32_t offset, length;  // within the stretch
};

struct StretchCase {
    const char* name;
    std::uint32_t start, length;
    std::uint32_t lastHeader;              // `current` when the play has ended
    Chunk last;                            // what that header carried
    std::optional<Chunk> beforeLast;       // what the other one carried, when it played
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

// A device that plays into a WAV file of the test's own.
class VexPlay : public VexWaveTest {
protected:
    // pace: "virtual:fast" or "virtual" (real time); play state: DOpen2, else DOpen.
    void Open(const std::string& pace, bool withPlayState = true) {
        out_ = Scratch("out.wav");
        UseAudio(pace + ",out=" + out_);
        ASSERT_EQ(withPlayState ? wave_Out_DOpen2(&device_, &format_, &play_) : wave_Out_DOpen(&device_, &format_),
                  0u);
    }
    char* Base() { return reinterpret_cast<char*>(data_.data()); }
    static bool WaitDone(WAVEHDR& header) {
        return WaitUntil([&] { return (Load(header.dwFlags) & VEX_WHDR_DONE) != 0; });
    }

    const WAVEFORMATEX format_ = Pcm8Mono(8000);
    Bytes data_ = Pattern(40000);
    WaveOutPlayState play_{};
    HWAVEOUT device_ = nullptr;
    std::string out_;
};

class VexPlayStretch : public VexPlay, public ::testing::WithParamInterface<StretchCase> {};

TEST_P(VexPlayStretch, DoubleBufferedStretchPlaysExactlyItsBytes) {
    const StretchCase& c = GetParam();
    Open("virtual:fast");
    EXPECT_EQ(play_.header[0].dwBufferLength, VEX_CHUNK_BYTES);

    ASSERT_EQ(wave_Out_Play2(device_, &play_, Base(), c.start, c.start + c.length), 0u);
    ASSERT_TRUE(WaitUntil([&] { return Load(play_.total) == 0; }));
    const std::uint32_t current = Load(play_.current);
    EXPECT_EQ(current, c.lastHeader);
    EXPECT_TRUE(Load(play_.header[current].dwFlags) & VEX_WHDR_DONE);
    const auto carried = [&](const WAVEHDR& h) {
        return std::pair(static_cast<std::uint32_t>(h.lpData - Base() - c.start), h.dwBufferLength);
    };
    EXPECT_EQ(carried(play_.header[current]), std::pair(c.last.offset, c.last.length));
    if (c.beforeLast) {
        EXPECT_EQ(carried(play_.header[current ^ 1]), std::pair(c.beforeLast->offset, c.beforeLast->length));
    }
    EXPECT_EQ(wave_Out_DClose(device_, &play_.header[0]), 0u);

    EXPECT_EQ(WaveData(out_), Slice(data_, c.start, c.length));
    EXPECT_TRUE(Boxes().empty());
}

// 20000 bytes go as 6144, 6144, 6144 and 1568 through headers 0, 1, 0, 1.
INSTANTIATE_TEST_SUITE_P(Stretches, VexPlayStretch,
                         ::testing::Values(StretchCase{"OneChunk", 0, 6144, 0, {0, 6144}, {}},
                                           StretchCase{"ChunkAndAByte", 0, 6145, 1, {6144, 1}, Chunk{0, 6144}},
                                           StretchCase{"TwoChunksAndAByte", 0, 12289, 0, {12288, 1}, Chunk{6144, 6144}},
                                           StretchCase{"FourChunks", 0, 20000, 1, {18432, 1568}, Chunk{12288, 6144}},
                                           StretchCase{"FromAnOffset", 777, 20000, 1, {18432, 1568}, Chunk{12288, 6144}}),
                         [](const auto& info) { return std::string(info.param.name); });

// At the real pace 6144 bytes take 768 ms: the stop comes while the second
// chunk plays and the first is ready with the third.
TEST_F(VexPlay, StopMidwayHandsBackTheBuffersAndQueuesNothing) {
    Open("virtual");
    ASSERT_EQ(wave_Out_Play2(device_, &play_, Base(), 0, 20000), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_EQ(wave_Out_Stop(device_), 0u);

    EXPECT_EQ(Load(play_.total), 0u);
    for (WAVEHDR& header : play_.header) EXPECT_FALSE(Load(header.dwFlags) & kInQueue);
    const auto heard = WaveData(out_);
    ASSERT_TRUE(heard);
    EXPECT_GT(heard->size(), VEX_CHUNK_BYTES);
    EXPECT_LT(heard->size(), 20000u);
    EXPECT_EQ(*heard, Slice(data_, 0, heard->size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(WaveData(out_), heard) << "played on after the stop";

    // The device plays the next request, and only that.
    ASSERT_EQ(wave_Out_Play2(device_, &play_, Base(), 5000, 5100), 0u);
    ASSERT_TRUE(WaitDone(play_.header[0]));
    EXPECT_EQ(wave_Out_DClose(device_, &play_.header[0]), 0u);
    Bytes expected = *heard;
    const Bytes next = Slice(data_, 5000, 100);
    expected.insert(expected.end(), next.begin(), next.end());
    EXPECT_EQ(WaveData(out_), expected);
}

TEST_F(VexPlay, PauseHoldsTheSoundAndRestartGoesOn) {
    Open("virtual");
    ASSERT_EQ(wave_Out_Play2(device_, &play_, Base(), 0, 6000), 0u);  // 750 ms, one header
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(wave_Out_Pause(device_), 0u);
    const auto held = WaveData(out_);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(WaveData(out_), held) << "played on while paused";
    EXPECT_FALSE(Load(play_.header[0].dwFlags) & VEX_WHDR_DONE);

    ASSERT_EQ(wave_Out_Restart(device_), 0u);
    ASSERT_TRUE(WaitDone(play_.header[0]));
    EXPECT_EQ(wave_Out_DClose(device_, &play_.header[0]), 0u);
    EXPECT_EQ(WaveData(out_), Slice(data_, 0, 6000));
}

TEST_F(VexPlay, EmptyStretchIsRefusedAndNothingPlays) {
    Open("virtual:fast");
    WAVEHDR header{};
    EXPECT_EQ(wave_Out_Play2(device_, &play_, Base(), 100, 100), kEmpty);
    EXPECT_EQ(wave_Out_Play(device_, &header, Base(), 150, 100), kEmpty);
    EXPECT_EQ(Load(play_.header[0].dwFlags), 0u);
    EXPECT_EQ(wave_Out_DClose(device_, &play_.header[0]), 0u);
    EXPECT_EQ(WaveData(out_).value_or(Bytes{}), Bytes{});
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(VexPlay, SingleHeaderPlaysItsStretch) {
    Open("virtual:fast", false);
    WAVEHDR header{};
    ASSERT_EQ(wave_Out_Play(device_, &header, Base(), 5, 9005), 0u);
    ASSERT_TRUE(WaitDone(header));
    EXPECT_EQ(wave_Out_DClose(device_, &header), 0u);
    EXPECT_EQ(WaveData(out_), Slice(data_, 5, 9000));
}

// A device that cannot be opened, or that has gone away when a play
// starts: one box with the device's own words, and its number. A device
// that goes away midway ends the play where it stopped.
TEST_F(VexPlay, DeviceFailuresShowOnePlayErrorBox) {
    UseAudio("virtual:fast,fail=open");
    EXPECT_EQ(wave_Out_DOpen2(&device_, &format_, &play_), 4u);  // the device is taken
    EXPECT_EQ(device_, nullptr);

    UseAudio("virtual:fast,unplug=1");
    ASSERT_EQ(wave_Out_DOpen2(&device_, &format_, &play_), 0u);
    ASSERT_EQ(wave_Out_Play2(device_, &play_, Base(), 0, 20000), 0u);
    ASSERT_TRUE(WaitUntil([&] { return Load(play_.total) == 0; }));
    EXPECT_TRUE(Load(play_.header[Load(play_.current)].dwFlags) & VEX_WHDR_DONE);
    EXPECT_EQ(Boxes().size(), 1u) << "the play's end is no failure";
    EXPECT_EQ(wave_Out_Play2(device_, &play_, Base(), 0, 100), 6u);  // no driver
    EXPECT_EQ(wave_Out_DClose(device_, &play_.header[0]), 0u);

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "WAVE Play Error");
    EXPECT_NE(boxes[0].text.find("busy"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[1].caption, "WAVE Play Error");
    EXPECT_NE(boxes[1].text.find("unplugged"), std::string::npos) << boxes[1].text;
}

}  // namespace
}  // namespace murmex::legacy::test
