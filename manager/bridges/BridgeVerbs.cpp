#include "BridgeVerbs.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "BridgeReport.h"
#include "BridgeSleep.h"
#include "DeviceManager.h"

namespace murmex::bridges {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

// Until Ctrl+C, a termination request or the end of `seconds`. The two
// signals are blocked in this thread and every thread started after it (the
// device manager's among them) and taken here, so nothing else runs on them.
class QuitSignals {
public:
    QuitSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &set_, &previous_);
    }
    ~QuitSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    void Wait(std::optional<double> seconds) const {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(seconds.value_or(0)));
        for (;;) {
            if (!seconds) {
                if (::sigwaitinfo(&set_, nullptr) >= 0) return;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
            if (left <= 0) return;
            const timespec wait{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
            if (::sigtimedwait(&set_, nullptr, &wait) >= 0) return;
        }
    }

private:
    sigset_t set_{};
    sigset_t previous_{};
};

}  // namespace

int List(bool json) {
    const auto bridges = usb::DeviceManager::Instance().Bridges();
    std::cout << (json ? BridgeListJson(bridges) : BridgeTable(bridges));
    return kOk;
}

int Info(const std::optional<std::string>& wanted, bool json) {
    auto& manager = usb::DeviceManager::Instance();
    std::string which;
    if (wanted) {
        which = *wanted;
    } else {
        const auto bridges = manager.Bridges();
        if (bridges.empty()) {
            std::cerr << "murmex: no bridge found\n";
            return kFailed;
        }
        which = std::to_string(bridges.front().id);
    }
    const auto bridge = manager.Describe(which);
    if (!bridge) {
        std::cerr << "murmex: no bridge " << which << "\n";
        return kFailed;
    }
    std::cout << BridgeDetail(*bridge, json);
    return kOk;
}

int Watch(bool json, std::optional<double> seconds) {
    const QuitSignals quit;
    auto& manager = usb::DeviceManager::Instance();
    std::mutex output;
    const auto listener = manager.Listen([&output, json](const usb::BridgeEvent& event) {
        const std::string line = BridgeEventLine(event, json);
        std::lock_guard lock(output);
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    });
    // A watch runs for long: its bridges sleep and wake with the system.
    const auto sleep = FollowSystemSleep();
    // A look for devices: bridges present now arrive as the watch begins.
    manager.Bridges();
    quit.Wait(seconds);
    manager.StopListening(listener);
    std::lock_guard lock(output);
    std::fflush(stdout);
    return kOk;
}

}  // namespace murmex::bridges
