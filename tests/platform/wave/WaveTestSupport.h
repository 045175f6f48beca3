// What the wave tests share: MURMEX_AUDIO for one test, a clock held and
// stepped by hand, scratch WAV paths, and a bounded wait for callbacks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

#include "WaveApi.h"

namespace murmex::wave::test {

// Sets MURMEX_AUDIO for one test and holds the clock; both are undone after it.
class WaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("MURMEX_AUDIO")) saved_ = old;
        clock::Hold();
    }
    void TearDown() override {
        clock::Release();
        if (saved_) ::setenv("MURMEX_AUDIO", saved_->c_str(), 1);
        else ::unsetenv("MURMEX_AUDIO");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    static void UseAudio(const std::string& setting) { ::setenv("MURMEX_AUDIO", setting.c_str(), 1); }

    // A file name in a folder of this test's own.
    std::string Scratch(const std::string& name) {
        if (dir_.empty()) {
            dir_ = std::filesystem::temp_directory_path() /
                   ("murmex-wave-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
            std::filesystem::create_directories(dir_);
        }
        return (dir_ / name).string();
    }

private:
    std::optional<std::string> saved_;
    std::filesystem::path dir_;
    static inline int count_ = 0;
};

// Waits (at most ten seconds) until `ready` holds, checked whenever Signal() is called.
class Signal {
public:
    void Notify(const std::function<void()>& change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        cv_.notify_all();
    }
    bool WaitFor(const std::function<bool()>& ready) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), ready);
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

inline std::string OutText(MmResult result) {
    char text[MAXERRORLENGTH];
    waveOutGetErrorText(result, text, sizeof text);
    return text;
}

inline std::string InText(MmResult result) {
    char text[MAXERRORLENGTH];
    waveInGetErrorText(result, text, sizeof text);
    return text;
}

}  // namespace murmex::wave::test
