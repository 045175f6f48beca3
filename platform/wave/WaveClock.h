// The millisecond clock the programs read (timeGetTime). It runs with the
// system's monotonic clock, except that a fast virtual device may move it
// ahead by the sound it plays, and tests may hold it and step it by hand.
// Held or not, it never runs backwards.
#pragma once

#include <cstdint>

namespace murmex::wave {

// Milliseconds, wrapping after 49.7 days like the clock the programs expect.
std::uint32_t timeGetTime();

// Something that runs by the clock and can tell when it has caught up with
// a time (an open sound device: all its due buffers played and reported).
class ClockFollower {
public:
    virtual void CatchUp(std::uint64_t now) = 0;
    // The clock runs again after a hold: look at it anew (without waiting).
    virtual void Wake() = 0;

protected:
    ~ClockFollower() = default;
};

namespace clock {

// The clock in milliseconds, 64 bits wide (never wraps).
std::uint64_t Now();
bool Held();
// Moves the clock ahead to `ms` when it is behind (a fast device's sound).
void AdvanceTo(std::uint64_t ms);

// Tests: stop the clock where it is; step it (returning once every open
// device has caught up with the new time); let it run again from there.
void Hold();
void Step(std::uint64_t ms);
void Release();

void Follow(ClockFollower* follower);
void Unfollow(ClockFollower* follower);

}  // namespace clock

}  // namespace murmex::wave
