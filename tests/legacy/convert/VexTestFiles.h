// Fixtures for the conversion family's tests: a scratch folder, WAV images
// laid out byte by byte (so damaged ones are easy to make), format records
// in plain byte buffers as a C caller holds them, and tones.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "WavFiles.h"
#include "vexdll.h"

namespace murmex::test {

using Bytes = std::vector<std::uint8_t>;

class ScratchDir {
public:
    ScratchDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("vexconvert-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

inline void PutLE(Bytes& b, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A chunk: its tag, the stated length and the payload (which may differ).
inline Bytes Chunk(const char* tag, const Bytes& payload, std::uint32_t statedLength) {
    Bytes b(tag, tag + 4);
    PutLE(b, statedLength, 4);
    Append(b, payload);
    return b;
}
inline Bytes Chunk(const char* tag, const Bytes& payload) {
    return Chunk(tag, payload, static_cast<std::uint32_t>(payload.size()));
}

// "RIFF", the form size, "WAVE", then the chunks as given.
inline Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) Append(body, c);
    Bytes b = {'R', 'I', 'F', 'F'};
    PutLE(b, static_cast<std::uint32_t>(body.size()), 4);
    Append(b, body);
    return b;
}

// A format record: the 18 bytes and the extra bytes.
inline Bytes Record(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t avg,
                    std::uint16_t align, std::uint16_t bits, const Bytes& extra = {}) {
    Bytes b;
    PutLE(b, tag, 2);
    PutLE(b, channels, 2);
    PutLE(b, rate, 4);
    PutLE(b, avg, 4);
    PutLE(b, align, 2);
    PutLE(b, bits, 2);
    PutLE(b, static_cast<std::uint32_t>(extra.size()), 2);
    Append(b, extra);
    return b;
}
inline Bytes PcmRecord(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    return Record(WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits);
}

inline WAVEFORMATEX* AsRecord(Bytes& b) { return reinterpret_cast<WAVEFORMATEX*>(b.data()); }
inline const WAVEFORMATEX* AsRecord(const Bytes& b) { return reinterpret_cast<const WAVEFORMATEX*>(b.data()); }

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 16-bit little-endian samples of a speech-like tone: two partials and a
// slow swell, so that codecs have something to keep.
inline Bytes Tone16(std::uint32_t rate, std::uint32_t frames, std::uint16_t channels = 1) {
    Bytes b;
    b.reserve(std::size_t{frames} * channels * 2);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)) *
                         (7000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 1230 * t));
        for (std::uint16_t c = 0; c < channels; ++c) PutLE(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
    }
    return b;
}

inline std::vector<double> Samples16(const Bytes& data) {
    std::vector<double> out(data.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return out;
}

// Signal-to-noise ratio of b against a, in dB, over their common length.
inline double SnrDb(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < n; ++i) {
        signal += a[i] * a[i];
        noise += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return 10 * std::log10(std::max(signal, 1e-9) / std::max(noise, 1e-9));
}

}  // namespace murmex::test
