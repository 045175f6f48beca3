// Whether a bridge takes new requests, and the requests it took that have
// not finished yet. Requests are taken only while the device is started and
// neither a stop nor a removal is pending; stop and removal wait here, for a
// bounded time, until the requests in flight are done.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace murmex::tavrin2 {

class RequestGate {
public:
    struct State {
        bool started = false;
        bool stopPending = false;
        bool removePending = false;
        bool removed = false;
        unsigned inFlight = 0;
        unsigned splitInFlight = 0;
    };

    // Takes a request in (true) or turns it away (false, nothing to undo).
    bool Enter();
    void Leave();
    // A request that entered is a transfer in stages until SplitEnded.
    void SplitBegun();
    void SplitEnded();

    void SetStarted(bool started);
    // False while a transfer in stages is outstanding; else stop is pending.
    bool QueryStop();
    void EndStopPending();
    void QueryRemove();
    void CancelRemove();
    void MarkRemoved();

    // True once nothing is in flight; false when `limit` passed first.
    bool WaitUntilIdle(std::chrono::milliseconds limit);
    // True once no transfer in stages is in flight; false when `limit` passed first.
    bool WaitUntilNoSplit(std::chrono::milliseconds limit);

    State Snapshot() const;
    // "accepted", "removed", "remove pending", "stop pending" or "not started".
    static const char* Describe(const State& state);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_;
};

}  // namespace murmex::tavrin2
