/*
 * Supplies the default port clock on CLOCK_MONOTONIC and a process-wide slot for another one.
 * CurrentClock falls back to the monotonic clock while the slot is empty.
 */
#include "PortClock.h"

#include <time.h>

namespace murmex::port {

namespace {

// Short waits spin, as a port's bit timing needs; long ones sleep most of the way.
class MonotonicClock final : public PortClock {
public:
    std::uint64_t NowNs() override {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
    }
    void Wait(std::uint64_t ns) override {
        const std::uint64_t end = NowNs() + ns;
        // The end is taken before any sleep. A 5 ms wait sleeps 3 ms and then spins until 5 ms
        // after the call.
        constexpr std::uint64_t kSpinNs = 2'000'000;
        if (ns > kSpinNs) {
            const std::uint64_t sleepNs = ns - kSpinNs;
            timespec pause{static_cast<time_t>(sleepNs / 1'000'000'000u), static_cast<long>(sleepNs % 1'000'000'000u)};
            ::clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
        }
        while (NowNs() < end) {
        }
    }
};

MonotonicClock monotonicClock;
PortClock* installedClock = nullptr;

}  // namespace

PortClock& CurrentClock() { return installedClock ? *installedClock : monotonicClock; }

void InstallClock(PortClock* clock) { installedClock = clock; }

}  // namespace murmex::port
