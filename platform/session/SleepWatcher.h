// Tells a long-running program when the system is about to sleep and when it
// has woken, from the login manager's PrepareForSleep signal on the system
// bus. While it watches it holds a "delay" sleep inhibitor, so the system
// waits (up to the login manager's limit) until the callback for going to
// sleep has returned. Where there is no system bus or no login manager,
// Start fails quietly and nothing else happens.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace murmex::session {

class SleepWatcher {
public:
    // Runs on the watcher's own thread: true before the system sleeps (do
    // what must be done before returning), false after it woke.
    using Callback = std::function<void(bool goingToSleep)>;

    explicit SleepWatcher(Callback callback);
    ~SleepWatcher();
    SleepWatcher(const SleepWatcher&) = delete;
    SleepWatcher& operator=(const SleepWatcher&) = delete;

    // Starts watching the system bus, or the bus at `busAddress` (a D-Bus
    // address such as "unix:path=..."). False when it cannot connect.
    bool Start(const std::string& busAddress = {});
    // Stops watching; the callback is not called once this returns.
    void Stop();
    bool Watching() const;

private:
    struct Connection;
    Callback callback_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace murmex::session
