#include "DepartureTimer.h"

namespace murmex::bridge {

DepartureTimer::~DepartureTimer() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
    if (!thread_.joinable()) return;
    // The action may drop the last owner of what holds this timer; then the
    // timer goes on its own thread, which touches nothing of it afterwards.
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void DepartureTimer::FireAfter(std::chrono::milliseconds delay) {
    const Clock::time_point when = Clock::now() + delay;
    const std::lock_guard lock(mutex_);
    if (fired_ || cancelled_ || (deadline_ && *deadline_ <= when)) return;
    deadline_ = when;
    if (!thread_.joinable())
        thread_ = std::thread([this] { Run(); });
    else
        changed_.notify_all();
}

void DepartureTimer::Run() {
    std::unique_lock lock(mutex_);
    while (!cancelled_ && Clock::now() < *deadline_) changed_.wait_until(lock, *deadline_);
    if (cancelled_) return;
    fired_ = true;
    const std::function<void()> action = std::move(action_);
    lock.unlock();
    action();
}

}  // namespace murmex::bridge
