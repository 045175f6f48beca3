// Runs an action once, on a thread of its own, when a deadline passes; the
// deadline can be brought forward, and going away before it cancels the
// action (waiting for it when it is already running). The bridge leaves the
// bus this way, so that the host hears of it from outside any call it made.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace murmex::bridge {

class DepartureTimer {
public:
    explicit DepartureTimer(std::function<void()> action) : action_(std::move(action)) {}
    ~DepartureTimer();
    DepartureTimer(const DepartureTimer&) = delete;
    DepartureTimer& operator=(const DepartureTimer&) = delete;

    // Starts the clock, or brings the deadline forward; no effect once the
    // action has run or when the deadline is already sooner.
    void FireAfter(std::chrono::milliseconds delay);

private:
    using Clock = std::chrono::steady_clock;

    void Run();

    std::function<void()> action_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> deadline_;
    bool fired_ = false;
    bool cancelled_ = false;
    std::thread thread_;
};

}  // namespace murmex::bridge
