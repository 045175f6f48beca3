/*
 * Runs posted tasks one at a time on a single worker thread, started on the first Post or SetTick,
 * and calls an optional tick whenever a period passes with no task. All state is guarded by
 * mutex_, and posted_ wakes the worker; tasks and the tick run with the lock released, so they may
 * post more work.
 */
#include "WorkQueue.h"

namespace murmex::usb {

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    posted_.notify_all();
    if (!thread_.joinable()) return;
    // A thread cannot join itself, so a destructor reached from inside a task detaches instead.
    if (OnQueueThread())
        thread_.detach();
    else
        thread_.join();
}

void WorkQueue::Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    // Tasks posted once stopping has begun are dropped without running.
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    StartThread();
    posted_.notify_one();
}

void WorkQueue::StartThread() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
    threadId_ = thread_.get_id();
}

void WorkQueue::SetTick(std::chrono::milliseconds period, std::function<void()> tick) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tickPeriod_ = period;
    tick_ = std::move(tick);
    if (tick_) StartThread();
    // Waking the worker makes it take up the new period, or fall back to a plain wait when the
    // tick is empty.
    posted_.notify_one();
}

bool WorkQueue::OnQueueThread() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable() && std::this_thread::get_id() == threadId_;
}

void WorkQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto ready = [this] { return stopping_ || !tasks_.empty(); };
        if (tick_ && !stopping_) {
            if (!posted_.wait_for(lock, tickPeriod_, ready)) {
                // A copy is called so SetTick can replace tick_ while the lock is released.
                auto tick = tick_;
                lock.unlock();
                tick();
                lock.lock();
                continue;
            }
        } else {
            posted_.wait(lock, ready);
        }
        // Stopping does not discard queued tasks: the loop keeps running them and returns only
        // once the queue is empty.
        if (tasks_.empty()) return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace murmex::usb
