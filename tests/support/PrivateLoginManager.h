// A message bus of the test's own on which the test plays the login manager:
// it owns the login manager's name and says when the system goes to sleep
// and when it has woken. Point DBUS_SYSTEM_BUS_ADDRESS at Address() and a
// program hears it as the system's. Needs dbus-daemon (else Running() is
// false: skip) and libsystemd.
#pragma once

#include <signal.h>
#include <systemd/sd-bus.h>

#include <cstdio>
#include <string>

namespace murmex::test {

class PrivateLoginManager {
public:
    PrivateLoginManager() {
        FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        char address[512] = {}, pid[32] = {};
        const bool started =
            daemon && std::fgets(address, sizeof address, daemon) && std::fgets(pid, sizeof pid, daemon);
        if (daemon) ::pclose(daemon);
        if (!started) return;
        address_ = address;
        address_.erase(address_.find_last_not_of('\n') + 1);
        daemonPid_ = std::stoi(pid);
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address_.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0) {
            bus_ = sd_bus_flush_close_unref(bus_);
        }
    }
    ~PrivateLoginManager() {
        sd_bus_flush_close_unref(bus_);
        if (daemonPid_ > 0) ::kill(daemonPid_, SIGTERM);
    }
    PrivateLoginManager(const PrivateLoginManager&) = delete;
    PrivateLoginManager& operator=(const PrivateLoginManager&) = delete;

    bool Running() const { return bus_ != nullptr; }
    const std::string& Address() const { return address_; }

    // PrepareForSleep: true before the system sleeps, false once it woke.
    void PrepareForSleep(bool goingToSleep) {
        sd_bus_emit_signal(bus_, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                           goingToSleep);
        sd_bus_flush(bus_);
    }

private:
    std::string address_;
    int daemonPid_ = 0;
    sd_bus* bus_ = nullptr;
};

}  // namespace murmex::test
