// ALSA through its "null" PCM, which takes and gives frames at once and
// needs no sound card; and a PCM that does not exist.
#include "WaveTestSupport.h"

namespace murmex::wave::test {
namespace {

// Shared between the callback thread and the test. order gathers the dwUser letter of each
// finished buffer and is changed through signal so that WaitFor sees it.
struct Done {
    Signal signal;
    std::string order;
};

// One callback serves both directions, with instance carrying the Done. Only WOM_DONE and WIM_DATA
// add a letter, so open and close messages leave order unchanged.
template <class Handle>
void Collect(Handle, std::uint32_t message, std::uintptr_t instance, std::uintptr_t param1, std::uintptr_t) {
    auto& done = *reinterpret_cast<Done*>(instance);
    if (message != WOM_DONE && message != WIM_DATA) return;
    const auto* header = reinterpret_cast<WAVEHDR*>(param1);
    done.signal.Notify([&] { done.order += static_cast<char>(header->dwUser); });
}

struct Buffers {
    // Every buffer is filled with 0x40 and tagged 'A', 'B', ... in dwUser. lpData points into
    // data, which is never resized afterwards, so those pointers stay valid.
    Buffers(std::size_t count, std::size_t bytes) : data(count, std::vector<char>(bytes, 0x40)), headers(count) {
        for (std::size_t i = 0; i < count; ++i) {
            headers[i].lpData = data[i].data();
            headers[i].dwBufferLength = static_cast<std::uint32_t>(bytes);
            headers[i].dwUser = static_cast<std::uintptr_t>('A' + i);
        }
    }
    std::vector<std::vector<char>> data;
    std::vector<WAVEHDR> headers;
};

class AlsaNull : public WaveTest, public ::testing::WithParamInterface<WaveFormat> {};

TEST_P(AlsaNull, PlaysBuffersInWriteOrder) {
    UseAudio("alsa:null");
    const WaveFormat format = GetParam();
    Done done;
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, format, &Collect<HWAVEOUT>, reinterpret_cast<std::uintptr_t>(&done),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR)
        << OutText(MMSYSERR_ERROR);
    // Each buffer holds half a second of sound. At 8000 Hz, 8-bit mono that is 4000 bytes, so the
    // byte position checked below must reach 12000.
    Buffers buffers(3, format.avgBytesPerSec / 2);
    for (auto& h : buffers.headers) {
        ASSERT_EQ(waveOutPrepareHeader(device, &h, sizeof h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
    }
    // The null PCM takes frames at once, so all three buffers finish without real playing time,
    // and their letters must arrive in write order.
    ASSERT_TRUE(done.signal.WaitFor([&] { return done.order.size() == 3; }));
    EXPECT_EQ(done.order, "ABC");
    MMTIME position{TIME_BYTES};
    ASSERT_EQ(waveOutGetPosition(device, &position, sizeof position), MMSYSERR_NOERROR);
    EXPECT_EQ(position.u.cb, 3 * (format.avgBytesPerSec / 2));
    ASSERT_EQ(waveOutSetVolume(device, 0x40004000), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_P(AlsaNull, RecordsIntoBuffersInTurn) {
    UseAudio("alsa:null");
    const WaveFormat format = GetParam();
    Done done;
    HWAVEIN device = nullptr;
    ASSERT_EQ(waveInOpen(&device, WAVE_MAPPER, format, &Collect<HWAVEIN>, reinterpret_cast<std::uintptr_t>(&done),
                         CALLBACK_FUNCTION),
              MMSYSERR_NOERROR)
        << InText(MMSYSERR_ERROR);
    // Two buffers of 800 bytes. The null PCM fills each one completely, hence the 800 bytes
    // recorded checked below.
    Buffers buffers(2, 800);
    for (auto& h : buffers.headers) {
        ASSERT_EQ(waveInPrepareHeader(device, &h, sizeof h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(device, &h, sizeof h), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    ASSERT_TRUE(done.signal.WaitFor([&] { return done.order.size() == 2; }));
    EXPECT_EQ(done.order, "AB");
    for (const auto& h : buffers.headers) EXPECT_EQ(h.dwBytesRecorded, 800u);
    ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

INSTANTIATE_TEST_SUITE_P(Formats, AlsaNull,
                         ::testing::Values(WaveFormat::Pcm(7222, 16, 1), WaveFormat::Pcm(8000, 8, 1)),
                         [](const auto& info) {
                             // Gives the cases the names "7222Hz16bit" and "8000Hz8bit".
                             return std::to_string(info.param.samplesPerSec) + "Hz" +
                                    std::to_string(info.param.bitsPerSample) + "bit";
                         });

TEST_F(WaveTest, MissingAlsaPcmNamesItselfAndTheReason) {
    const WaveFormat format = WaveFormat::Pcm(8000, 8, 1);
    UseAudio("alsa:murmex-missing");
    HWAVEOUT out = nullptr;
    HWAVEIN in = nullptr;
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, format, nullptr, 0, 0), MMSYSERR_NODRIVER);
    // The text names the PCM, the direction and the system's reason for the failed open.
    EXPECT_EQ(OutText(MMSYSERR_NODRIVER),
              "ALSA device \"murmex-missing\": cannot open for playback: No such file or directory");
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, format, nullptr, 0, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(InText(MMSYSERR_NODRIVER),
              "ALSA device \"murmex-missing\": cannot open for recording: No such file or directory");
    // However long the name, the text stays within 255 characters.
    UseAudio("alsa:" + std::string(400, 'p'));
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, format, nullptr, 0, 0), MMSYSERR_NODRIVER);
    EXPECT_EQ(OutText(MMSYSERR_NODRIVER).size(), 255u);
}

}  // namespace
}  // namespace murmex::wave::test
