// What the wave tests share: a sound setting and a scratch folder for each
// test, the boxes the library shows, WAV files read back, bounded waits.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "WaitUntil.h"
#include "WavFiles.h"
#include "vexdll.h"

namespace murmex::legacy::test {

using Bytes = std::vector<std::uint8_t>;

struct Box {
    std::string caption, text;
};

class VexWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of each test's own: the device goes on with a file it played into before.
        static int count = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("murmex-vexwave-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        std::filesystem::create_directories(dir_);
        VexHostOps host{};
        host.size = sizeof host;
        host.context = this;
        host.message_box = &VexWaveTest::OnBox;
        ASSERT_EQ(vex_SetHost(&host), 0);
    }
    void TearDown() override {
        vex_SetHost(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Scratch(const std::string& name) const { return (dir_ / name).string(); }
    static void UseAudio(const std::string& setting) { ::setenv("MURMEX_AUDIO", setting.c_str(), 1); }

    std::vector<Box> Boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }

private:
    static void OnBox(void* context, VexWindow, const char* caption, const char* text) {
        auto* self = static_cast<VexWaveTest*>(context);
        std::lock_guard lock(self->mutex_);
        self->boxes_.push_back({caption, text});
    }

    std::filesystem::path dir_;
    std::mutex mutex_;
    std::vector<Box> boxes_;
};

using murmex::test::WaitUntil;

// A field of a record that the device thread writes.
template <class T>
T Load(T& field) {
    return std::atomic_ref<T>(field).load();
}

// The samples of a WAV file; nothing when it is not one.
inline std::optional<Bytes> WaveData(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    WaveFormat format;
    std::uint32_t length = 0;
    std::optional<Bytes> data;
    if (WaveHeaderReader(f, format, length)) {
        data.emplace(length);
        if (std::fread(data->data(), 1, length, f) != length) data.reset();
    }
    std::fclose(f);
    return data;
}

// 8-bit mono PCM, the editor's recording format at 8000 Hz.
inline WAVEFORMATEX Pcm8Mono(std::uint32_t rate) { return {WAVE_FORMAT_PCM, 1, rate, rate, 1, 8, 0}; }

// Bytes whose runs of 6144 all differ, so that a chunk out of place shows.
inline Bytes Pattern(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

inline Bytes Slice(const Bytes& bytes, std::size_t start, std::size_t length) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
}

}  // namespace murmex::legacy::test
