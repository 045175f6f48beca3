/*
 * Makes the source a virtual device's recordings read from: a WAV file converted to the
 * recording's format, a sine tone, or silence. Each source keeps its position between Fill calls,
 * so successive buffers continue the same sound. ReadSound loads the file whole. When the file's
 * format differs, it converts it once, up front, through the audio compression manager.
 */
#include "SoundSource.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "AcmConverter.h"
#include "ByteOrder.h"
#include "WaveFile.h"

namespace murmex::wave {

namespace {

// Silence is 128 in 8-bit samples and 0 in 16-bit ones.
void FillSilence(std::span<std::uint8_t> frames, std::uint16_t bits) {
    std::fill(frames.begin(), frames.end(), bits == 8 ? 0x80 : 0);
}

class Silence final : public SoundSource {
public:
    explicit Silence(std::uint16_t bits) : bits_(bits) {}
    void Fill(std::span<std::uint8_t> frames) override { FillSilence(frames, bits_); }

private:
    std::uint16_t bits_;
};

class Tone final : public SoundSource {
public:
    Tone(std::uint32_t hz, const WaveFormat& format) : hz_(hz), format_(format) {}

    void Fill(std::span<std::uint8_t> frames) override {
        const std::size_t sampleBytes = format_.bitsPerSample / 8;
        // Steps one frame at a time and writes only whole frames; frame_ returns to zero every
        // samplesPerSec frames.
        for (std::size_t at = 0; at + format_.blockAlign <= frames.size(); at += format_.blockAlign, frame_ = (frame_ + 1) % format_.samplesPerSec) {
            // Half of full scale; the frame count wraps each second, so the phase stays exact.
            const double phase = static_cast<double>((frame_ * hz_) % format_.samplesPerSec) / format_.samplesPerSec;
            const double level = 0.5 * std::sin(2 * std::numbers::pi * phase);
            for (std::size_t c = 0; c < format_.channels; ++c) {
                const std::size_t s = at + c * sampleBytes;
                // 8-bit samples are unsigned around 128, reaching about 64 to 192; 16-bit ones are
                // signed, about -16384 to 16384, written little-endian. Every channel gets the
                // same sample.
                if (sampleBytes == 1) frames[s] = static_cast<std::uint8_t>(128 + std::lround(level * 127));
                else WriteLE16(frames, s, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(level * 32767))));
            }
        }
    }

private:
    std::uint32_t hz_;
    WaveFormat format_;
    std::uint64_t frame_ = 0;
};

class Recording final : public SoundSource {
public:
    Recording(std::vector<std::uint8_t> sound, std::uint16_t bits) : sound_(std::move(sound)), bits_(bits) {}

    void Fill(std::span<std::uint8_t> frames) override {
        // Copies what is left from at_, then silences the rest; once the sound is used up, every
        // later buffer is silence.
        const std::size_t n = std::min(frames.size(), sound_.size() - at_);
        std::memcpy(frames.data(), sound_.data() + at_, n);
        at_ += n;
        FillSilence(frames.subspan(n), bits_);
    }

private:
    std::vector<std::uint8_t> sound_;
    std::uint16_t bits_;
    std::size_t at_ = 0;
};

std::optional<std::vector<std::uint8_t>> ReadSound(const std::string& path, const WaveFormat& format,
                                                   std::string& error) {
    auto fail = [&](const char* why) {
        error = "virtual device: cannot hear \"" + path + "\": " + why;
        return std::nullopt;
    };
    // The file is closed on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return fail(std::strerror(errno));
    WaveFormat stored;
    std::uint32_t length = 0;
    if (!WaveHeaderReader(file.get(), stored, length)) return fail("not a WAV file");
    std::vector<std::uint8_t> data(length);
    // Reads length bytes from where the header reader left the file; a short read fails.
    if (std::fread(data.data(), 1, length, file.get()) != length) return fail("cannot read its sound");
    // Same format: the bytes are used as they are.
    if (stored == format) return data;
    // Anything the audio compression manager can turn into the recording's format.
    AcmConverter converter;
    // Sizes the output from the rate ratio with 1024 frames to spare: 8000 bytes of 8000 Hz 8-bit
    // mono to 16000 Hz 16-bit stereo give (8001 × 2 + 1024) × 4 = 68104 bytes. blockAlign and rate
    // are floored to 1 so neither divides by zero.
    const std::uint64_t frames = std::uint64_t{length} / std::max<std::uint16_t>(stored.blockAlign, 1) + 1;
    std::vector<std::uint8_t> converted(
        (frames * format.samplesPerSec / std::max<std::uint32_t>(stored.samplesPerSec, 1) + 1024) * format.blockAlign);
    std::uint32_t produced = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (converter.ConvertToMemory(stored, data, format, converted, produced)) {
            converted.resize(produced);
            return converted;
        }
        // A second try happens only when the failed conversion reported needing more than the
        // buffer holds; the buffer then grows to that size.
        if (produced <= converted.size()) break;
        converted.resize(produced);
    }
    return fail("its format cannot be brought to the recording's");
}

}  // namespace

std::unique_ptr<SoundSource> MakeSoundSource(const AudioConfig& config, const WaveFormat& format, std::string& error) {
    // An input file takes precedence over a tone, and a tone over silence; only reading the file
    // can fail.
    if (!config.in.empty()) {
        auto sound = ReadSound(config.in, format, error);
        if (!sound) return nullptr;
        return std::make_unique<Recording>(std::move(*sound), format.bitsPerSample);
    }
    if (config.toneHz != 0) return std::make_unique<Tone>(config.toneHz, format);
    return std::make_unique<Silence>(format.bitsPerSample);
}

}  // namespace murmex::wave
