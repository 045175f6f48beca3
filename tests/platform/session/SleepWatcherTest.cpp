// The sleep watcher against a private message bus on which the test plays
// the login manager: it owns the login manager's name, hands out the delay
// lock as a pipe (the lock is held while the pipe's write end is open) and
// sends PrepareForSleep.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "SleepWatcher.h"

namespace murmex::session {
namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";

bool Hung(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP);
}

// What the watcher's callback saw, in order.
struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> calls;
    std::function<void(bool)> during;  // runs inside the callback

    void operator()(bool goingToSleep) {
        if (during) during(goingToSleep);
        std::lock_guard lock(mutex);
        calls.push_back(goingToSleep);
        changed.notify_all();
    }
    std::vector<bool> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        FILE* daemon = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        char address[512] = {}, pid[32] = {};
        const bool started = daemon && fgets(address, sizeof address, daemon) && fgets(pid, sizeof pid, daemon);
        if (daemon) pclose(daemon);
        if (!started) GTEST_SKIP() << "no dbus-daemon to run a private bus";
        address_ = address;
        address_.erase(address_.find_last_not_of('\n') + 1);
        daemonPid_ = std::stoi(pid);
    }
    void TearDown() override {
        for (int fd : locks_) close(fd);
        sd_bus_slot_unref(vtableSlot_);
        sd_bus_flush_close_unref(login_);
        sd_bus_flush_close_unref(stranger_);
        if (daemonPid_ > 0) kill(daemonPid_, SIGTERM);
    }

    sd_bus* Connect() {
        sd_bus* bus = nullptr;
        EXPECT_GE(sd_bus_new(&bus), 0);
        EXPECT_GE(sd_bus_set_address(bus, address_.c_str()), 0);
        EXPECT_GE(sd_bus_set_bus_client(bus, 1), 0);
        EXPECT_GE(sd_bus_start(bus), 0);
        return bus;
    }

    // The login manager: owns its name and answers Inhibit with a pipe.
    void BecomeLoginManager() {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Inhibit", "ssss", "h", &PrivateBus::Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        login_ = Connect();
        ASSERT_GE(sd_bus_add_object_vtable(login_, &vtableSlot_, kLoginPath, kLoginManager, vtable, this), 0);
        ASSERT_GE(sd_bus_request_name(login_, kLogin, 0), 0);
    }

    static int Inhibit(sd_bus_message* call, void* data, sd_bus_error*) {
        auto* self = static_cast<PrivateBus*>(data);
        int ends[2];
        if (pipe(ends) < 0) return -errno;
        self->locks_.push_back(ends[0]);
        const int replied = sd_bus_reply_method_return(call, "h", ends[1]);
        close(ends[1]);
        return replied;
    }

    static void Emit(sd_bus* bus, bool goingToSleep) {
        ASSERT_GE(sd_bus_emit_signal(bus, kLoginPath, kLoginManager, "PrepareForSleep", "b", goingToSleep), 0);
        sd_bus_flush(bus);
    }

    // Serves the login manager's side until `done` holds or `limit` passes.
    bool ServeUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            if (login_ && sd_bus_process(login_, nullptr) > 0) continue;
            if (login_)
                sd_bus_wait(login_, 20 * 1000);
            else
                usleep(20 * 1000);
        }
        return true;
    }

    std::string address_;
    int daemonPid_ = 0;
    sd_bus* login_ = nullptr;
    sd_bus* stranger_ = nullptr;
    sd_bus_slot* vtableSlot_ = nullptr;
    std::vector<int> locks_;  // read ends of the delay locks handed out
};

// Going to sleep: the callback runs while the delay lock is still held, and
// the lock is let go once it has returned; after waking, the lock is taken
// again for the next sleep.
TEST_F(PrivateBus, HoldsTheSystemUntilTheCallbackReturned) {
    BecomeLoginManager();
    Heard heard;
    bool lockHeldDuringCallback = false;
    heard.during = [&](bool goingToSleep) {
        if (goingToSleep) lockHeldDuringCallback = locks_.size() == 1 && !Hung(locks_[0]);
    };
    SleepWatcher watcher([&](bool goingToSleep) { heard(goingToSleep); });
    ASSERT_TRUE(watcher.Start(address_));
    EXPECT_TRUE(watcher.Watching());
    ASSERT_TRUE(ServeUntil([&] { return locks_.size() == 1; }));

    Emit(login_, true);
    ASSERT_TRUE(ServeUntil([&] { return heard.Calls().size() == 1; }));
    EXPECT_TRUE(lockHeldDuringCallback);
    EXPECT_TRUE(ServeUntil([&] { return Hung(locks_[0]); }));

    Emit(login_, false);
    ASSERT_TRUE(ServeUntil([&] { return locks_.size() == 2; }));
    EXPECT_FALSE(Hung(locks_[1]));
    EXPECT_EQ(heard.Calls(), (std::vector<bool>{true, false}));

    watcher.Stop();
    EXPECT_FALSE(watcher.Watching());
    EXPECT_TRUE(ServeUntil([&] { return Hung(locks_[1]); }));
}

// Anybody may send a signal named PrepareForSleep; only the login
// manager's counts.
TEST_F(PrivateBus, IgnoresTheSignalFromAnyoneElse) {
    BecomeLoginManager();
    stranger_ = Connect();
    Heard heard;
    SleepWatcher watcher([&](bool goingToSleep) { heard(goingToSleep); });
    ASSERT_TRUE(watcher.Start(address_));
    Emit(stranger_, true);
    Emit(login_, false);
    ASSERT_TRUE(ServeUntil([&] { return !heard.Calls().empty(); }));
    ServeUntil([] { return false; }, std::chrono::milliseconds(300));  // time for a stray call to show
    EXPECT_EQ(heard.Calls(), (std::vector<bool>{false}));
}

// Without a login manager (no delay lock to be had) the signal still counts,
// and no bus at all is not an error worth more than a false.
TEST_F(PrivateBus, WorksWithoutLockAndFailsQuietlyWithoutBus) {
    Heard heard;
    SleepWatcher watcher([&](bool goingToSleep) { heard(goingToSleep); });
    ASSERT_TRUE(watcher.Start(address_));
    stranger_ = Connect();
    ASSERT_GE(sd_bus_request_name(stranger_, kLogin, 0), 0);  // owns the name, answers nothing
    Emit(stranger_, true);
    ASSERT_TRUE(ServeUntil([&] { return !heard.Calls().empty(); }));
    EXPECT_EQ(heard.Calls(), (std::vector<bool>{true}));

    SleepWatcher nowhere([&](bool goingToSleep) { heard(goingToSleep); });
    EXPECT_FALSE(nowhere.Start("unix:path=/nonexistent/murmex-bus"));
    EXPECT_FALSE(nowhere.Watching());
}

}  // namespace
}  // namespace murmex::session
