// The virtual device's sound: the volume on extreme samples, the WAV file
// it writes, recordings, the fast clock and the clock's wrap; and what
// opening refuses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <thread>

#include "AcmConverter.h"
#include "WaveFile.h"
#include "WavFiles.h"
#include "WaveTestSupport.h"

namespace murmex::wave::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The format and data bytes of a WAV file read back from disk.
struct Captured {
    WaveFormat format;
    Bytes data;
};

// Returns nothing if the file cannot be opened, the header is not read, or fewer than the header's
// data length bytes follow it. Otherwise it returns the format and exactly that many bytes.
std::optional<Captured> ReadCapture(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    Captured c;
    std::uint32_t length = 0;
    // Stays empty unless both the header and the whole data are read, so a partly written capture
    // reads as a failure.
    std::optional<Captured> result;
    if (WaveHeaderReader(f, c.format, length)) {
        c.data.resize(length);
        if (std::fread(c.data.data(), 1, length, f) == length) result = std::move(c);
    }
    // Reached on every path after a successful open, so the file is closed whether or not reading
    // worked.
    std::fclose(f);
    return result;
}

// One buffer of the caller's bytes on a device without callback.
struct Buffer {
    // lpData points into `data`'s storage, so `data` must not be resized while the device holds
    // the header. Tests that keep several buffers keep them behind unique_ptr, so growing their
    // vector never moves a header the device holds.
    explicit Buffer(Bytes bytes) : data(std::move(bytes)) {
        header.lpData = reinterpret_cast<char*>(data.data());
        header.dwBufferLength = static_cast<std::uint32_t>(data.size());
    }
    Bytes data;
    WAVEHDR header;
};

// Counts up from `from`, wrapping past 255 because the elements are uint8_t: Ramp(4, 254) is 254,
// 255, 0, 1.
Bytes Ramp(std::size_t n, std::uint8_t from) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), from);
    return b;
}

class VirtualSound : public WaveTest {
protected:
    // Plays the bytes whole (the clock stepped by the caller's `ms`).
    void Play(HWAVEOUT device, Buffer& b, std::uint64_t ms) {
        // The fixture holds the clock, so a written buffer completes only when clock::Step moves
        // it. With CALLBACK_NULL, the header's done flag is the only sign of completion. A failed
        // ASSERT here leaves only this helper, and the calling test then carries on.
        ASSERT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        clock::Step(ms);
        ASSERT_TRUE(IsDone(b.header));
        ASSERT_EQ(waveOutUnprepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
};

// Little-endian 16-bit, low byte first: -32768 becomes 0x00, 0x80 and -1 becomes 0xFF, 0xFF.
Bytes Samples16(std::initializer_list<int> samples) {
    Bytes b;
    for (int s : samples) {
        b.push_back(static_cast<std::uint8_t>(s & 0xFF));
        b.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return b;
}

// Each row plays four samples through a volume and checks the captured bytes. A 16-bit sample is
// scaled toward zero: at 0x8000, 32767 gives 16383 and -3 gives -1 (not -2). An 8-bit sample is
// unsigned around 128: at 0x8000, 0 (that is -128) gives 64, 255 gives 191 and 1 gives 65. Volume
// 0 gives 0 or 128, and 0xFFFF leaves every sample as it was.
TEST_F(VirtualSound, VolumeScalesEverySampleTowardZero) {
    const struct {
        std::uint16_t bits;
        std::uint32_t volume;
        Bytes in, out;
    } rows[] = {
        {16, 0xFFFF, Samples16({-32768, 32767, -1, 1}), Samples16({-32768, 32767, -1, 1})},
        {16, 0xFFFE, Samples16({-32768, 32767, -1, 1}), Samples16({-32767, 32766, 0, 0})},
        {16, 0x8000, Samples16({-32768, 32767, -3, 3}), Samples16({-16384, 16383, -1, 1})},
        {16, 0x0001, Samples16({-32768, 32767, -3, 3}), Samples16({0, 0, 0, 0})},
        {16, 0x0000, Samples16({-32768, 32767, -3, 3}), Samples16({0, 0, 0, 0})},
        {16, 0xFFFF0001, Samples16({-32768, 32767, -3, 3}), Samples16({0, 0, 0, 0})},  // only the low word counts
        {16, 0x0000FFFF, Samples16({-32768, 32767, -3, 3}), Samples16({-32768, 32767, -3, 3})},
        {8, 0x8000, {0, 255, 128, 1}, {64, 191, 128, 65}},
        {8, 0xFFFE, {0, 255, 128, 127}, {1, 254, 128, 128}},
        {8, 0x0000, {0, 255, 128, 1}, {128, 128, 128, 128}},
        {8, 0xFFFF, {0, 255, 128, 1}, {0, 255, 128, 1}},
    };
    // Numbers the rows, so that each row captures into a file of its own and the trace names the
    // failing row.
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("row " + std::to_string(n));
        const std::string path = Scratch("volume" + std::to_string(n++) + ".wav");
        UseAudio("virtual,out=" + path);
        HWAVEOUT device = nullptr;
        // At 1000 Hz, four samples last 4 ms whether they are 8 or 16 bits, hence the 4 ms step in
        // Play.
        ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, WaveFormat::Pcm(1000, row.bits, 1), nullptr, 0, CALLBACK_NULL),
                  MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutSetVolume(device, row.volume), MMSYSERR_NOERROR);
        std::uint32_t volume = 0;
        ASSERT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
        // The whole 32-bit value reads back, although only its low word changes the sound, as the
        // 0xFFFF0001 row shows.
        EXPECT_EQ(volume, row.volume);
        Buffer b(row.in);
        Play(device, b, 4);
        // Volume is applied to what the device captures, never to the caller's buffer.
        EXPECT_EQ(b.data, row.in) << "the caller's sound must stay as it was";
        ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
        const auto captured = ReadCapture(path);
        ASSERT_TRUE(captured);
        EXPECT_EQ(captured->data, row.out);
    }
}

TEST_F(VirtualSound, CaptureGoesOnAcrossOpensAndIsValidAfterEachBuffer) {
    const std::string path = Scratch("capture.wav");
    UseAudio("virtual,out=" + path);
    const WaveFormat format = WaveFormat::Pcm(1000, 16, 1);
    Bytes expected;
    for (int open = 0; open < 2; ++open) {
        HWAVEOUT device = nullptr;
        ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, format, nullptr, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        for (int piece = 0; piece < 2; ++piece) {
            // Piece 0 is 40 bytes (20 samples, 20 ms) stepped by 30 ms; piece 1 is 60 bytes (30
            // ms) stepped by 40 ms. Start values 0, 50, 100 and 150 make every piece's bytes
            // distinct.
            Buffer b(Ramp(40 + 20 * piece, static_cast<std::uint8_t>(open * 100 + piece * 50)));
            Play(device, b, 30 + 10 * piece);
            expected.insert(expected.end(), b.data.begin(), b.data.end());
            // A read while the device is open must already find a complete header whose length
            // covers all data so far.
            const auto captured = ReadCapture(path);  // read while the device is open
            ASSERT_TRUE(captured);
            EXPECT_EQ(captured->format, format);
            EXPECT_EQ(captured->data, expected);
        }
        ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    }
    // Another format starts the file over.
    HWAVEOUT device = nullptr;
    // 8-bit stereo: 20 bytes are 10 frames, which is 10 ms at 1000 Hz. The capture then holds only
    // this buffer.
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, WaveFormat::Pcm(1000, 8, 2), nullptr, 0, CALLBACK_NULL),
              MMSYSERR_NOERROR);
    Buffer b(Ramp(20, 7));
    Play(device, b, 10);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    const auto captured = ReadCapture(path);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->format, WaveFormat::Pcm(1000, 8, 2));
    EXPECT_EQ(captured->data, b.data);
}

// The clock is released so the device runs without manual steps. At 7222 Hz, 16-bit mono is 14444
// bytes a second, so five buffers of 2 * 14444 bytes are ten seconds of sound. The clock must then
// have moved at least 10000 ms.
TEST_F(VirtualSound, FastDevicePlaysAtOnceAndMovesTheClockBySoundPlayed) {
    clock::Release();
    const std::string path = Scratch("fast.wav");
    UseAudio("file:" + path);
    Signal signal;
    int done = 0;
    struct Context {
        Signal* signal;
        int* done;
    } context{&signal, &done};
    // Captureless, so it converts to the plain function pointer waveOutOpen takes; `instance`
    // carries the Context address. The count changes inside Notify, under the lock WaitFor checks
    // it with.
    auto callback = [](HWAVEOUT, std::uint32_t message, std::uintptr_t instance, std::uintptr_t, std::uintptr_t) {
        auto& c = *reinterpret_cast<Context*>(instance);
        if (message == WOM_DONE) c.signal->Notify([&] { ++*c.done; });
    };
    HWAVEOUT device = nullptr;
    const WaveFormat format = WaveFormat::Pcm(7222, 16, 1);
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, format, callback, reinterpret_cast<std::uintptr_t>(&context),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    const std::uint32_t before = timeGetTime();
    std::vector<std::unique_ptr<Buffer>> buffers;
    for (int i = 0; i < 5; ++i) {  // five chunks of two seconds
        // Each buffer starts its ramp at a different byte. The unique_ptr keeps each header at a
        // fixed address while `buffers` grows.
        buffers.push_back(std::make_unique<Buffer>(Ramp(2 * 14444, static_cast<std::uint8_t>(i))));
        ASSERT_EQ(waveOutPrepareHeader(device, &buffers.back()->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &buffers.back()->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(signal.WaitFor([&] { return done == 5; }));
    // Unsigned subtraction gives the right span even if the clock wraps in between.
    EXPECT_GE(static_cast<std::uint32_t>(timeGetTime() - before), 10000u);
    MMTIME position{TIME_BYTES};
    ASSERT_EQ(waveOutGetPosition(device, &position, sizeof position), MMSYSERR_NOERROR);
    // The byte position equals everything written: 5 * 2 * 14444 = 144440.
    EXPECT_EQ(position.u.cb, 5u * 2 * 14444);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    const auto captured = ReadCapture(path);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->data.size(), 5u * 2 * 14444);
}

TEST_F(VirtualSound, MapperPlaysCompressedSoundDecoded) {
    clock::Release();
    const std::string path = Scratch("compressed.wav");
    UseAudio("file:" + path);
    // A second of tone in GSM 6.10, as a compressed WAV file holds it.
    AcmConverter acm;
    const WaveFormat pcm = WaveFormat::Pcm(8000, 16, 1);
    Bytes tone(16000);
    // Only the high byte of each sample is set. With i stepping by 2, i / 16 changes every 8
    // samples, giving a stepped sawtooth of 64 levels.
    for (std::size_t i = 0; i + 1 < tone.size(); i += 2) tone[i + 1] = static_cast<std::uint8_t>((i / 16) % 64);
    WaveFormat gsm;
    const auto driver = acm.FindDriver(49);
    ASSERT_TRUE(driver);
    ASSERT_TRUE(acm.FirstFormat(*driver, 49, gsm));
    const auto coded = acm.ConvertToBuffer(pcm, tone, gsm);
    ASSERT_TRUE(coded);
    // GSM 6.10 is lossy, so the expected capture is the coded bytes decoded again, not the
    // original tone.
    const auto expected = acm.ConvertToBuffer(gsm, *coded, pcm);
    ASSERT_TRUE(expected);

    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, gsm, nullptr, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    Buffer b(Bytes(coded->begin(), coded->end()));
    // 0 ms is enough because the clock was released above.
    Play(device, b, 0);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    const auto captured = ReadCapture(path);
    ASSERT_TRUE(captured);
    // The mapper decodes to 8000 Hz 16-bit mono, so the file holds PCM, not GSM.
    EXPECT_EQ(captured->format, pcm);
    EXPECT_EQ(captured->data, Bytes(expected->begin(), expected->end()));
    // Only the mapper decodes, and only for playing.
    HWAVEIN in = nullptr;
    // Device 0 opened directly, and recording through the mapper, both refuse the compressed
    // format.
    EXPECT_EQ(waveOutOpen(&device, 0, gsm, nullptr, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, gsm, nullptr, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
}

TEST_F(VirtualSound, ClockWrapsWhileSoundPlays) {
    // Moves the clock to 0xFFFFFFCE, 50 ms before the 32-bit clock wraps. The cast keeps the step
    // modulo 2^32.
    clock::Step(static_cast<std::uint32_t>(0xFFFFFFCEu - timeGetTime()));
    const std::uint32_t start = timeGetTime();
    EXPECT_EQ(start, 0xFFFFFFCEu);
    UseAudio("virtual");
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, WaveFormat::Pcm(1000, 16, 1), nullptr, 0, CALLBACK_NULL),
              MMSYSERR_NOERROR);
    // 200 bytes of 16-bit mono at 1000 Hz are 100 samples, which is 100 ms.
    Buffer b(Bytes(200, 1));
    Play(device, b, 100);
    // 50 ms before the wrap plus 100 ms lands on 50.
    EXPECT_EQ(timeGetTime(), 50u);
    EXPECT_EQ(static_cast<std::uint32_t>(timeGetTime() - start), 100u);
    MMTIME position{TIME_MS};
    ASSERT_EQ(waveOutGetPosition(device, &position, sizeof position), MMSYSERR_NOERROR);
    // The device's millisecond position counts the full 100 ms across the wrap.
    EXPECT_EQ(position.u.ms, 100u);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

TEST_F(VirtualSound, ReleasingTheHeldClockLetsAWaitingDevicePlayOn) {
    UseAudio("virtual");
    HWAVEOUT device = nullptr;
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, WaveFormat::Pcm(1000, 8, 1), nullptr, 0, CALLBACK_NULL),
              MMSYSERR_NOERROR);
    // At 1000 Hz 8-bit mono, one byte is one millisecond.
    Buffer b(Ramp(20, 0));  // 20 ms
    ASSERT_EQ(waveOutPrepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Real time passes, but the held clock does not, so the buffer must still be pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the device now waits on the held clock
    EXPECT_FALSE(IsDone(b.header));
    clock::Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // After release the device plays in real time; the poll gives up after five seconds so a hang
    // fails rather than blocks.
    while (!IsDone(b.header) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(IsDone(b.header));
    // Reset before unprepare, so the device no longer holds the header whatever state it is in.
    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutUnprepareHeader(device, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
}

// Recording: 8000 Hz 8-bit mono, as the editor records.
class VirtualRecording : public WaveTest {
protected:
    void Open(const std::string& audio) {
        UseAudio(audio);
        // Every recording test uses 8000 Hz 8-bit mono, so one byte is one sample and 8 bytes are
        // one millisecond.
        ASSERT_EQ(waveInOpen(&device_, WAVE_MAPPER, WaveFormat::Pcm(8000, 8, 1), nullptr, 0, CALLBACK_NULL),
                  MMSYSERR_NOERROR);
    }
    // Fills with 0xEE so bytes the device never wrote stand out. Uses EXPECT because ASSERT only
    // works in functions returning void. The returned reference stays valid as buffers_ grows,
    // since each Buffer lives behind a unique_ptr.
    Buffer& Add(std::size_t bytes) {
        buffers_.push_back(std::make_unique<Buffer>(Bytes(bytes, 0xEE)));
        auto& b = *buffers_.back();
        EXPECT_EQ(waveInPrepareHeader(device_, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInAddBuffer(device_, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        return b;
    }
    // Only the first dwBytesRecorded bytes; the rest still hold the 0xEE fill.
    Bytes Recorded(const Buffer& b) const { return {b.data.begin(), b.data.begin() + b.header.dwBytesRecorded}; }

    HWAVEIN device_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers_;
};

TEST_F(VirtualRecording, HearsAToneFromStartToStop) {
    Open("virtual,tone=1000");
    Buffer& first = Add(80);
    Buffer& second = Add(80);
    // Before waveInStart no sound is taken, however far the clock moves.
    clock::Step(20);  // not started yet: nothing heard
    EXPECT_FALSE(IsDone(first.header));
    ASSERT_EQ(waveInStart(device_), MMSYSERR_NOERROR);
    clock::Step(10);
    // 80 bytes are 80 samples, which is 10 ms at 8000 Hz, so the first 10 ms fill it.
    ASSERT_TRUE(IsDone(first.header));
    // A 1000 Hz tone at 8000 Hz repeats every 8 samples, swinging 64 either side of the 8-bit
    // midpoint 128.
    const Bytes period = {128, 173, 192, 173, 128, 83, 64, 83};  // half scale, 8 samples a period
    for (std::size_t i = 0; i < 80; ++i) ASSERT_EQ(first.data[i], period[i % 8]) << i;
    // 5 ms put 40 samples into the second buffer, short of its 80.
    clock::Step(5);
    EXPECT_FALSE(IsDone(second.header));
    // Stop hands back the buffer being filled with what it holds.
    ASSERT_EQ(waveInStop(device_), MMSYSERR_NOERROR);
    ASSERT_TRUE(IsDone(second.header));
    ASSERT_EQ(second.header.dwBytesRecorded, 40u);
    // 80 is a multiple of 8, so the second buffer continues the period without a gap.
    for (std::size_t i = 0; i < 40; ++i) ASSERT_EQ(second.data[i], period[i % 8]) << i;
    MMTIME position{TIME_SAMPLES};
    ASSERT_EQ(waveInGetPosition(device_, &position, sizeof position), MMSYSERR_NOERROR);
    // 80 samples in the first buffer plus 40 in the second.
    EXPECT_EQ(position.u.sample, 120u);
    EXPECT_EQ(waveInClose(device_), MMSYSERR_NOERROR);
}

TEST_F(VirtualRecording, StopKeepsAnEmptyBufferAndResetReturnsIt) {
    Open("virtual,tone=440");
    Buffer& b = Add(100);
    ASSERT_EQ(waveInStart(device_), MMSYSERR_NOERROR);
    // Stopped before any time passed, so nothing is recorded and the buffer stays queued.
    ASSERT_EQ(waveInStop(device_), MMSYSERR_NOERROR);
    clock::Step(50);
    EXPECT_FALSE(IsDone(b.header));
    // Close is refused while a buffer is still queued; reset hands it back with 0 bytes recorded.
    EXPECT_EQ(waveInClose(device_), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInReset(device_), MMSYSERR_NOERROR);
    EXPECT_TRUE(IsDone(b.header));
    EXPECT_EQ(b.header.dwBytesRecorded, 0u);
    EXPECT_EQ(waveInClose(device_), MMSYSERR_NOERROR);
}

TEST_F(VirtualRecording, HearsAWavFileThenSilence) {
    const std::string path = Scratch("voice.wav");
    const Bytes voice = Ramp(200, 0);
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The header declares 200 data bytes in the same format the device records, so the bytes
        // pass through unchanged.
        WaveHeaderWriter(f, WaveFormat::Pcm(8000, 8, 1), 200);
        std::fwrite(voice.data(), 1, voice.size(), f);
        std::fclose(f);
    }
    Open("virtual,in=" + path);
    Buffer& first = Add(150);
    Buffer& second = Add(150);
    ASSERT_EQ(waveInStart(device_), MMSYSERR_NOERROR);
    // Two buffers of 150 bytes are 300 frames; at 8000 Hz that is 37.5 ms, so 38 ms fills both.
    clock::Step(38);  // 300 frames need 37.5 ms
    ASSERT_TRUE(IsDone(first.header) && IsDone(second.header));
    EXPECT_EQ(Recorded(first), Bytes(voice.begin(), voice.begin() + 150));
    Bytes rest(voice.begin() + 150, voice.end());
    // The file has only 50 bytes left for the second buffer; the remaining 100 are silence, 128 in
    // unsigned 8-bit.
    rest.resize(150, 128);
    EXPECT_EQ(Recorded(second), rest);
    EXPECT_EQ(waveInClose(device_), MMSYSERR_NOERROR);
}

TEST_F(VirtualRecording, HearsAWavFileOfAnotherFormat) {
    const std::string path = Scratch("tone16k.wav");
    murmex::test::WriteToneWav(path, 16000, 16000);  // half a second, 16-bit
    Open("virtual,in=" + path);
    // 1000 bytes are 1000 samples, which is 125 ms at 8000 Hz, matching the step below.
    Buffer& b = Add(1000);
    ASSERT_EQ(waveInStart(device_), MMSYSERR_NOERROR);
    clock::Step(125);
    ASSERT_TRUE(IsDone(b.header));
    // The file's format differs from the device's, so this passes only if its sound is converted
    // rather than refused or replaced by silence.
    EXPECT_NE(std::count(b.data.begin(), b.data.end(), 128), 1000) << "the tone must be heard, not silence";
    EXPECT_GT(*std::max_element(b.data.begin(), b.data.end()), 150);
    EXPECT_EQ(waveInClose(device_), MMSYSERR_NOERROR);
}

TEST_F(WaveTest, OpenRefusesWhatItCannotDo) {
    UseAudio("virtual");
    // Format tag 2 makes this not PCM, though every other field is valid.
    WaveFormat adpcm = WaveFormat::Pcm(8000, 16, 1);
    adpcm.formatTag = 2;
    WaveFormat badAlign = WaveFormat::Pcm(8000, 16, 2);
    // 16-bit stereo needs 4-byte blocks; 2 is wrong.
    badAlign.blockAlign = 2;
    const struct {
        const char* what;
        WaveFormat format;
        std::uint32_t id, flags;
        MmResult result;
    } cases[] = {
        {"not PCM", adpcm, WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"three channels", WaveFormat::Pcm(8000, 16, 3), WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"24 bits", WaveFormat::Pcm(8000, 24, 1), WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"block align", badAlign, WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"rate 0", WaveFormat::Pcm(0, 8, 1), WAVE_MAPPER, 0, WAVERR_BADFORMAT},
        {"second device", WaveFormat::Pcm(8000, 8, 1), 1, 0, MMSYSERR_BADDEVICEID},
        {"window callback", WaveFormat::Pcm(8000, 8, 1), 0, 0x00010000, MMSYSERR_NOTSUPPORTED},
        {"unknown flag", WaveFormat::Pcm(8000, 8, 1), 0, 0x8, MMSYSERR_INVALFLAG},
    };
    // Each case is tried on both directions, and a refused open must leave the handle null.
    for (const auto& c : cases) {
        HWAVEOUT out = nullptr;
        HWAVEIN in = nullptr;
        EXPECT_EQ(waveOutOpen(&out, c.id, c.format, nullptr, 0, c.flags), c.result) << c.what;
        EXPECT_EQ(waveInOpen(&in, c.id, c.format, nullptr, 0, c.flags), c.result) << c.what;
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(in, nullptr);
    }
    EXPECT_EQ(OutText(WAVERR_BADFORMAT), "The sound device does not take this sound format.");
    // WAVE_FORMAT_QUERY only checks the format: a null handle pointer is allowed and nothing
    // opens.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, WaveFormat::Pcm(7222, 16, 1), nullptr, 0, WAVE_FORMAT_QUERY),
              MMSYSERR_NOERROR);
}

TEST_F(WaveTest, FailuresTellWhichDeviceAndWhy) {
    const WaveFormat format = WaveFormat::Pcm(8000, 8, 1);
    HWAVEOUT out = nullptr;
    HWAVEIN in = nullptr;
    UseAudio("virtual,fail=open");
    // fail=open makes the virtual device refuse to open.
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, format, nullptr, 0, 0), MMSYSERR_ALLOCATED);
    // The text for a result code carries the details of the latest failure: which device, why, and
    // the setting that caused it.
    EXPECT_EQ(OutText(MMSYSERR_ALLOCATED), "virtual device: busy, it cannot be opened (fail=open)");
    UseAudio("speakers");
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, format, nullptr, 0, 0), MMSYSERR_NODRIVER);
    // An unknown setting fails with no driver, and the text names MURMEX_AUDIO and the value it
    // held.
    EXPECT_NE(InText(MMSYSERR_NODRIVER).find("MURMEX_AUDIO: unknown device \"speakers\""), std::string::npos);
    UseAudio("virtual,out=/nonexistent-folder/x.wav");
    // The capture file is created at open, so an unwritable path fails there, with the system's
    // reason in the text.
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, format, nullptr, 0, 0), MMSYSERR_ERROR);
    EXPECT_EQ(OutText(MMSYSERR_ERROR),
              "virtual device: cannot write \"/nonexistent-folder/x.wav\": No such file or directory");
    UseAudio("virtual,in=/nonexistent-folder/x.wav");
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, format, nullptr, 0, 0), MMSYSERR_ERROR);
    EXPECT_NE(InText(MMSYSERR_ERROR).find("cannot hear \"/nonexistent-folder/x.wav\""), std::string::npos);

    // Handles: a closed one and one of the other direction are not valid.
    UseAudio("virtual");
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, format, nullptr, 0, 0), MMSYSERR_NOERROR);
    // An input handle passed as an output handle is not valid.
    EXPECT_EQ(waveOutReset(reinterpret_cast<HWAVEOUT>(in)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(OutText(MMSYSERR_INVALHANDLE), "The sound device handle is not valid.");
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    // A second close of the same handle finds it no longer valid.
    EXPECT_EQ(waveInClose(in), MMSYSERR_INVALHANDLE);
    char text[8];
    // The text is cut to fit the 8-byte buffer: 7 characters and the terminator.
    EXPECT_EQ(waveOutGetErrorText(WAVERR_STILLPLAYING, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "Buffers");
    // A result code without a text is refused with MMSYSERR_BADERRNUM.
    EXPECT_EQ(waveOutGetErrorText(999, text, sizeof text), MMSYSERR_BADERRNUM);
}

}  // namespace
}  // namespace murmex::wave::test
