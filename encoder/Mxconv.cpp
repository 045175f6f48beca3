// EncodeToMXD: the sound is brought to 7200 Hz 16-bit mono PCM by the ACM
// converter and encoded in SP mode, about 32 seconds at a time, so that only
// one chunk of source, PCM and frames is held however long the file is.
#include "Mxconv.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "AcmConverter.h"
#include "AudioMessages.h"
#include "ByteOrder.h"
#include "CodecLibrary.h"
#include "MxdFile.h"
#include "SameFile.h"
#include "StagedFile.h"
#include "Texts.h"
#include "WaveFile.h"
#include "WaveFormat.h"

#define MXCONV_EXPORT extern "C" __attribute__((visibility("default")))

namespace murmex {
namespace {

std::atomic<MxconvNotifyFn*> gNotifier{nullptr};
std::atomic<MxconvMessageBoxFn*> gMessageBox{nullptr};
std::atomic<MxconvTranslateFn*> gTranslate{nullptr};

constexpr std::uint32_t kTargetRate = 7200;
constexpr std::uint32_t kTargetBlockAlign = 2;
constexpr std::uint32_t kChunkSecondsAtLeast = 32;
constexpr std::size_t kFrameSlot = 26;  // largest frame plus a silence run

// A message box without owner window: the caller's, when it registered one;
// otherwise there is no desktop to show it on, so it goes to stderr.
void ShowMessage(const std::string& caption, const std::string& text) {
    if (MxconvMessageBoxFn* show = gMessageBox.load())
        show(caption.c_str(), text.c_str());
    else if (caption.empty())
        std::fprintf(stderr, "mxconv: %s\n", text.c_str());
    else
        std::fprintf(stderr, "mxconv: %s: %s\n", caption.c_str(), text.c_str());
}

WaveFormat TargetFormat() {
    WaveFormat f = WaveFormat::Pcm(kTargetRate, 16, 1);
    f.extra.assign(2, 0);
    return f;
}

// Bytes of source in one chunk: k seconds hold a whole number of source and
// target blocks, and c of them make the chunk at least 32 seconds long. PCM's
// byte rate follows from its rate and block align whatever the header says;
// for a codec the header's rate is all there is. 0 for a record without one.
std::uint64_t ChunkBytes(const WaveFormat& source) {
    const std::uint64_t bytesPerSecond =
        source.IsPcm() ? std::uint64_t{source.samplesPerSec} * source.blockAlign : source.avgBytesPerSec;
    const std::uint64_t k = std::uint64_t{source.blockAlign} * kTargetBlockAlign;
    if (k == 0) return 0;
    const std::uint64_t c = (kChunkSecondsAtLeast + k - 1) / k;
    return k * c * bytesPerSecond;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct Caller {
    int* progress;
    void* window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;

    // value is in thousandths; truncated toward zero.
    void Report(double value) const {
        if (progress) *progress = static_cast<int>(value);
        if (!window) return;
        if (MxconvNotifyFn* notify = gNotifier.load()) notify(window, message, wParam, lParam);
    }
};

int Encode(const char* input, const char* output, int* cancel, const Caller& caller) {
    AcmConverter converter(AcmConverterHooks{
        .progress = {},
        .failure = ShowAcmFailures(ShowMessage, true),
    });
    CodecLibrary codec;
    if (!codec.Loaded()) {
        ShowMessage("", Text(kCodecNotFound));
        return 0;
    }

    int notCancelled = 0;
    const int* cancelled = cancel ? cancel : &notCancelled;
    if (caller.progress) *caller.progress = 0;

    if (!input || !output) return 0;
    if (SameFile(input, output)) {
        // Creating the output would empty the input before it is read.
        ShowMessage("", SameFileMessage(output));
        return 0;
    }
    File in(std::fopen(input, "rb"));
    if (!in) return 0;
    // The output is written beside its name and takes its place only when
    // the encoding ends (or is cancelled): a failure leaves the file that
    // was there.
    StagedFile out;
    if (!out.Open(output)) return 0;

    WaveFormat source;
    std::uint32_t total = 0;
    if (!WaveHeaderReader(in.get(), source, total)) return 0;
    // Recordings labelled a little above the codec's rate are taken as they
    // are: resampling 7220-7229 Hz to 7200 Hz would gain nothing audible.
    if (source.IsPcm() && source.samplesPerSec >= 7220 && source.samplesPerSec <= 7229) {
        source.samplesPerSec = kTargetRate;
        source.avgBytesPerSec = kTargetRate * source.blockAlign;
    }
    const std::uint64_t inputChunk = ChunkBytes(source);
    if (inputChunk == 0 || inputChunk > 0xFFFFFFFFu) return 0;

    if (std::fwrite("MXTS", 1, kMxdMagicBytes, out.File()) != kMxdMagicBytes) return 0;

    const WaveFormat target = TargetFormat();
    SoundBuffer sound(inputChunk);
    SoundBuffer frames;
    std::uint32_t done = 0;
    while (done < total) {
        const std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(inputChunk, total - done));
        const std::size_t got = std::fread(sound.data(), 1, chunk, in.get());

        // The result is as long as the chunk's sound really is: a byte rate
        // rounded in the header may make it a little longer than the chunk's
        // nominal seconds.
        std::optional<SoundBuffer> converted = converter.ConvertToBuffer(source, std::span(sound.data(), got), target);
        if (!converted) return 0;
        SoundBuffer& pcm = *converted;
        const std::size_t length = pcm.size();

        const double base = static_cast<double>(done);
        const double third = chunk / 3.0;
        caller.Report((third + base) / total * 1000.0);

        // The codec takes whole blocks of 160 samples. When the result ends
        // inside a block, that block is completed with silence.
        const std::size_t blocks = (length + kPcmBytesPerFrame - 1) / kPcmBytesPerFrame;
        pcm.insert(pcm.end(), blocks * kPcmBytesPerFrame - length, 0);
        frames.resize(std::max(frames.size(), kFrameSlot * (blocks + 1)));

        std::size_t frameBytes = 0;
        std::array<std::int16_t, kSamplesPerFrame> samples;
        for (std::size_t at = 0; at < length && *cancelled == 0; at += kPcmBytesPerFrame) {
            const std::span<std::uint8_t> block(pcm.data() + at, kPcmBytesPerFrame);
            ScaleSamples(block, kEncoderDivide);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<std::int16_t>(ReadLE16(block, 2 * i));
            const int bytes = codec.Encode(
                samples, std::span<std::uint8_t, kLargestFrame>(frames.data() + frameBytes, kLargestFrame), kModeSp);
            if (bytes == 0) {
                ShowMessage("", Text(kCodecBadFrame));
                return 0;
            }
            frameBytes += static_cast<std::size_t>(bytes);
            const double encoded = static_cast<double>(std::min(at + kPcmBytesPerFrame, length));
            caller.Report((chunk * 2.0 / 3.0 * (encoded / static_cast<double>(length)) + third + base) / total * 1000.0);
        }

        if (std::fwrite(frames.data(), 1, frameBytes, out.File()) != frameBytes) return 0;
        done += chunk;
        caller.Report(static_cast<double>(done) / total * 1000.0);
        if (*cancelled != 0) break;
    }
    return out.Commit() ? 1 : 0;
}

}  // namespace
}  // namespace murmex

MXCONV_EXPORT int EncodeToMXD(const char* input, const char* output, int* cancel, int* progress, void* window,
                              std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    try {
        return murmex::Encode(input, output, cancel, {progress, window, message, wParam, lParam});
    } catch (const std::exception& e) {
        // Nothing may leave the library: a chunk too large for memory fails the call.
        murmex::ShowMessage("", e.what());
        return 0;
    }
}

MXCONV_EXPORT void MxconvSetNotifier(murmex::MxconvNotifyFn* notifier) { murmex::gNotifier.store(notifier); }

MXCONV_EXPORT void MxconvSetMessageBox(murmex::MxconvMessageBoxFn* show, murmex::MxconvTranslateFn* translate) {
    murmex::gMessageBox.store(show);
    // The library keeps its own copy of the text table, so the caller's
    // language has to be handed over here.
    murmex::gTranslate.store(translate);
    murmex::SetTextTranslator(translate ? +[](murmex::TextId id, std::string_view english) {
        murmex::MxconvTranslateFn* t = murmex::gTranslate.load();
        return t ? t(static_cast<int>(id), english) : std::string();
    } : nullptr);
}
