#include "WorkQueue.h"

#include <future>

namespace murmex::usb {

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    posted_.notify_all();
    if (!thread_.joinable()) return;
    if (OnQueueThread())
        thread_.detach();
    else
        thread_.join();
}

void WorkQueue::Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
        threadId_ = thread_.get_id();
    }
    posted_.notify_one();
}

bool WorkQueue::OnQueueThread() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable() && std::this_thread::get_id() == threadId_;
}

void WorkQueue::Flush() {
    if (OnQueueThread()) return;
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || !thread_.joinable()) return;
        tasks_.push_back([done] { done->set_value(); });
    }
    posted_.notify_one();
    finished.wait();
}

void WorkQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        posted_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace murmex::usb
