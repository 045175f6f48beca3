/*
 * Guards a bridge's requests with one mutex and one condition variable. Enter counts a request in
 * only while the device is started and not stopping, being removed or removed. Leave and
 * SplitEnded lower their counters and wake the waiters. The two waits block on those counters for
 * at most their limit. The query and mark calls only set flags, which Enter reads.
 */
#include "RequestGate.h"

namespace murmex::tavrin2 {

bool RequestGate::Enter() {
    std::lock_guard lock(mutex_);
    // The staged-transfer counter plays no part here; only QueryStop looks at it.
    if (!state_.started || state_.stopPending || state_.removePending || state_.removed) return false;
    ++state_.inFlight;
    return true;
}

void RequestGate::Leave() {
    {
        std::lock_guard lock(mutex_);
        --state_.inFlight;
    }
    // The notify comes after the lock is released.
    changed_.notify_all();
}

void RequestGate::SplitBegun() {
    std::lock_guard lock(mutex_);
    ++state_.splitInFlight;
}

void RequestGate::SplitEnded() {
    {
        std::lock_guard lock(mutex_);
        --state_.splitInFlight;
    }
    changed_.notify_all();
}

void RequestGate::SetStarted(bool started) {
    std::lock_guard lock(mutex_);
    state_.started = started;
}

bool RequestGate::QueryStop() {
    std::lock_guard lock(mutex_);
    // While a staged transfer is outstanding, stop is refused; once stop is pending, Enter fails
    // until EndStopPending.
    if (state_.splitInFlight > 0) return false;
    state_.stopPending = true;
    return true;
}

void RequestGate::EndStopPending() {
    std::lock_guard lock(mutex_);
    state_.stopPending = false;
}

void RequestGate::QueryRemove() {
    std::lock_guard lock(mutex_);
    state_.removePending = true;
}

void RequestGate::CancelRemove() {
    std::lock_guard lock(mutex_);
    state_.removePending = false;
}

void RequestGate::MarkRemoved() {
    std::lock_guard lock(mutex_);
    state_.removed = true;
}

bool RequestGate::WaitUntilIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate is checked first under the lock, so this returns true at once if nothing is in
    // flight.
    return changed_.wait_for(lock, limit, [this] { return state_.inFlight == 0; });
}

bool RequestGate::WaitUntilNoSplit(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return state_.splitInFlight == 0; });
}

RequestGate::State RequestGate::Snapshot() const {
    std::lock_guard lock(mutex_);
    return state_;
}

const char* RequestGate::Describe(const State& state) {
    // The order sets priority: with both removed and stopPending set, the result reads "removed".
    if (state.removed) return "removed";
    if (state.removePending) return "remove pending";
    if (state.stopPending) return "stop pending";
    return state.started ? "accepted" : "not started";
}

}  // namespace murmex::tavrin2
