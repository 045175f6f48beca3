// The device manager's own thread: tasks posted from anywhere (a device that
// left the bus, an event for the listeners) run one after another, in the
// order they were posted. The thread starts with the first task.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace murmex::usb {

class WorkQueue {
public:
    WorkQueue() = default;
    // Runs what is already posted, then ends the thread.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void Post(std::function<void()> task);
    // True on the queue's own thread.
    bool OnQueueThread() const;
    // While set, `tick` runs whenever the queue has been idle for `period`
    // (a look at a bus that cannot tell of changes itself). An empty tick
    // stops it.
    void SetTick(std::chrono::milliseconds period, std::function<void()> tick);

private:
    void Run();
    void StartThread();  // with mutex_ held

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::chrono::milliseconds tickPeriod_{0};
    std::function<void()> tick_;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace murmex::usb
