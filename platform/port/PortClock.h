// The clock every wait of the port link runs on: CLOCK_MONOTONIC, or the
// virtual clock of an emulated port, whose time moves with its register
// accesses and with the waits themselves, so that timed sequences are exact
// and take no real time.
#pragma once

#include <cstdint>

namespace murmex::port {

class PortClock {
public:
    virtual ~PortClock() = default;
    virtual std::uint64_t NowNs() = 0;
    // Returns once the clock has moved on by `ns`.
    virtual void Wait(std::uint64_t ns) = 0;
};

// The clock in use: the one installed, else CLOCK_MONOTONIC.
PortClock& CurrentClock();
// nullptr puts CLOCK_MONOTONIC back. The installer keeps the clock alive
// while it is installed.
void InstallClock(PortClock* clock);

inline void WaitMicroseconds(std::uint64_t us) { CurrentClock().Wait(us * 1000); }
inline std::uint64_t NowMilliseconds() { return CurrentClock().NowNs() / 1'000'000; }

}  // namespace murmex::port
