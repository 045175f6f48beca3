#include "WaveClock.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>

namespace murmex::wave {

namespace {

std::uint64_t SystemMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct ClockState {
    std::mutex mutex;
    bool held = false;
    std::uint64_t heldAt = 0;
    std::uint64_t ahead = 0;  // how far fast devices moved the clock past the system's
    std::set<ClockFollower*> followers;
    std::mutex stepping;      // one Step at a time; held apart from `mutex` so Now() stays free

    std::uint64_t NowLocked() const { return held ? heldAt : SystemMs() + ahead; }
};

// Never destroyed: devices left open at exit may still read the clock.
ClockState& State() {
    static ClockState* state = new ClockState;
    return *state;
}

}  // namespace

std::uint32_t timeGetTime() { return static_cast<std::uint32_t>(clock::Now()); }

namespace clock {

std::uint64_t Now() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.NowLocked();
}

bool Held() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.held;
}

void AdvanceTo(std::uint64_t ms) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.held) return;
    const std::uint64_t now = s.NowLocked();
    if (ms > now) s.ahead += ms - now;
}

void Hold() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.held) return;
    s.heldAt = s.NowLocked();
    s.held = true;
}

void Release() {
    auto& s = State();
    std::lock_guard one(s.stepping);
    std::set<ClockFollower*> followers;
    {
        std::lock_guard lock(s.mutex);
        if (!s.held) return;
        const std::uint64_t system = SystemMs();
        s.ahead = std::max(s.ahead, s.heldAt > system ? s.heldAt - system : 0);
        s.held = false;
        followers = s.followers;
    }
    // A device waits untimed on a held clock; it runs on from here.
    for (auto* follower : followers) follower->Wake();
}

void Step(std::uint64_t ms) {
    auto& s = State();
    std::lock_guard one(s.stepping);
    std::uint64_t now = 0;
    std::set<ClockFollower*> followers;
    {
        std::lock_guard lock(s.mutex);
        if (s.held) s.heldAt += ms;
        else s.ahead += ms;
        now = s.NowLocked();
        followers = s.followers;
    }
    // A follower leaves only through Unfollow, which waits for `stepping`.
    for (auto* follower : followers) follower->CatchUp(now);
}

void Follow(ClockFollower* follower) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.followers.insert(follower);
}

void Unfollow(ClockFollower* follower) {
    auto& s = State();
    std::lock_guard one(s.stepping);
    std::lock_guard lock(s.mutex);
    s.followers.erase(follower);
}

}  // namespace clock

}  // namespace murmex::wave
