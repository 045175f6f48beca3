// Small WAV files for tests: read a file whole, and write a 16-bit PCM tone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "ByteOrder.h"
#include "WaveFile.h"

namespace murmex::test {

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A 16-bit PCM WAV holding `bytes` of a tone at `rate` (an odd count leaves
// the last sample cut, as such files come).
inline void WriteToneWav(const std::filesystem::path& p, std::uint32_t rate, std::uint32_t bytes,
                         std::uint16_t channels = 1) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    WaveHeaderWriter(f, WaveFormat::Pcm(rate, 16, channels), bytes);
    std::vector<std::uint8_t> data(bytes);
    for (std::uint32_t i = 0; i + 1 < bytes; i += 2) {
        const std::uint32_t frame = i / (2u * channels), channel = (i / 2) % channels;
        WriteLE16(data, i, static_cast<std::uint16_t>(static_cast<std::int16_t>(9000 * std::sin(frame * 0.07 + channel))));
    }
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

// RMS level of 16-bit little-endian samples, in dB relative to full scale.
inline double RmsDbfs(std::span<const std::uint8_t> samples) {
    double sum = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const double v = static_cast<std::int16_t>(ReadLE16(samples, i));
        sum += v * v;
    }
    const double mean = sum / static_cast<double>(std::max<std::size_t>(samples.size() / 2, 1));
    return 10 * std::log10(std::max(mean, 1e-9) / (32768.0 * 32768.0));
}

// An 8-bit PCM WAV of `frames` sample frames of a tone at `rate`.
inline void WriteTone8Wav(const std::filesystem::path& p, std::uint32_t rate, std::uint32_t frames,
                          std::uint16_t channels = 1) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::vector<std::uint8_t> data(std::size_t{frames} * channels);
    WaveHeaderWriter(f, WaveFormat::Pcm(rate, 8, channels), static_cast<std::uint32_t>(data.size()));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(128 + 90 * std::sin(static_cast<double>(i / channels) * 0.3));
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

}  // namespace murmex::test
