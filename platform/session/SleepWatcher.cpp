/*
 * Watches the login manager's PrepareForSleep signal on a D-Bus connection and holds a "delay"
 * sleep lock, all served by one thread that runs sd-bus's process-and-poll loop. Start builds the
 * whole Connection (bus, wake eventfd, signal match, queued Inhibit call) before the thread
 * starts; after that, other threads touch only `stopping` and `wake`. On a going-to-sleep signal
 * the callback runs and then the lock is closed so the system may sleep; on waking, a new lock is
 * asked for. Stop destroys the Connection, which wakes and joins the thread before freeing
 * anything.
 */
#include "SleepWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <ctime>
#include <thread>

namespace murmex::session {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";

sd_bus* Connect(const std::string& address) {
    sd_bus* bus = nullptr;
    // An empty address means the system bus; any other is opened as a client connection to that
    // address.
    if (address.empty()) return sd_bus_open_system(&bus) >= 0 ? bus : nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    // The half-built bus is unreferenced on any failed step.
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

// poll()'s timeout for sd-bus's next deadline (CLOCK_MONOTONIC microseconds).
int PollTimeout(std::uint64_t deadline) {
    // UINT64_MAX is sd-bus's "no deadline": poll waits until the bus or the eventfd wakes it.
    if (deadline == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    if (deadline <= nowUs) return 0;
    // Rounded up so poll never returns before the deadline: 2500 µs left gives (2500 + 999) / 1000
    // = 3 ms.
    return static_cast<int>(std::min<std::uint64_t>((deadline - nowUs + 999) / 1000, INT_MAX));
}

}  // namespace

// The bus connection and the thread that serves it. Everything here but
// `stopping` and `wake` is only touched on that thread once it runs.
struct SleepWatcher::Connection {
    sd_bus* bus = nullptr;
    sd_bus_slot* match = nullptr;
    sd_bus_slot* inhibitCall = nullptr;
    int inhibitor = -1;  // the delay lock's descriptor
    int wake = -1;       // eventfd that ends the thread's wait
    std::atomic<bool> stopping{false};
    const Callback* callback = nullptr;
    std::thread thread;

    ~Connection() {
        stopping = true;
        if (thread.joinable()) {
            const std::uint64_t one = 1;
            (void)!write(wake, &one, sizeof one);
            thread.join();
        }
        // The thread has been joined first, so no handler can run while its slots and the bus are
        // freed.
        sd_bus_slot_unref(inhibitCall);
        sd_bus_slot_unref(match);
        sd_bus_flush_close_unref(bus);
        if (wake >= 0) close(wake);
        ReleaseInhibitor();
    }

    // Asks for the delay lock without waiting: a login manager that does
    // not answer must not hold up the signal.
    void AskForInhibitor() {
        sd_bus_slot_unref(inhibitCall);
        inhibitCall = nullptr;
        sd_bus_call_method_async(bus, &inhibitCall, kLogin, kLoginPath, kLoginManager, "Inhibit", &OnInhibitor, this,
                                 "ssss", "sleep", "Murmex", "Bridges are put to sleep first", "delay");
    }

    void ReleaseInhibitor() {
        if (inhibitor >= 0) close(inhibitor);
        inhibitor = -1;
    }

    static int OnInhibitor(sd_bus_message* reply, void* data, sd_bus_error*) {
        auto* connection = static_cast<Connection*>(data);
        int fd = -1;
        // On an error reply the lock already held, if any, stays as it is.
        if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read(reply, "h", &fd) < 0) return 0;
        connection->ReleaseInhibitor();
        // The copy, numbered 3 or above, outlives the reply.
        connection->inhibitor = fcntl(fd, F_DUPFD_CLOEXEC, 3);  // the message owns `fd`
        return 0;
    }

    static int OnPrepareForSleep(sd_bus_message* message, void* data, sd_bus_error*) {
        auto* connection = static_cast<Connection*>(data);
        int goingToSleep = 0;
        // Once stopping is set the callback is no longer called.
        if (sd_bus_message_read(message, "b", &goingToSleep) < 0 || connection->stopping) return 0;
        (*connection->callback)(goingToSleep != 0);
        if (goingToSleep)
            connection->ReleaseInhibitor();  // done: the system may sleep now
        else if (connection->inhibitor < 0)
            connection->AskForInhibitor();
        return 0;
    }

    void Run() {
        while (!stopping) {
            // A positive result means a message was handled; the loop goes on processing until
            // nothing is left before it waits.
            const int processed = sd_bus_process(bus, nullptr);
            if (processed < 0) return;  // the bus went away
            if (processed > 0) continue;
            std::uint64_t deadline = UINT64_MAX;
            sd_bus_get_timeout(bus, &deadline);
            pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {wake, POLLIN, 0}};
            // An interrupted poll just goes round the loop again.
            if (poll(fds, 2, PollTimeout(deadline)) < 0 && errno != EINTR) return;
        }
    }
};

SleepWatcher::SleepWatcher(Callback callback) : callback_(std::move(callback)) {}

SleepWatcher::~SleepWatcher() { Stop(); }

bool SleepWatcher::Start(const std::string& busAddress) {
    // A second Start replaces the running connection.
    Stop();
    auto connection = std::make_unique<Connection>();
    connection->callback = &callback_;
    connection->bus = Connect(busAddress);
    // Each failing return here frees the Connection before any thread has started, so its
    // destructor only frees what was set.
    if (!connection->bus) return false;
    connection->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (connection->wake < 0) return false;
    // Only the login manager's own signal counts, not one sent by anybody else.
    if (sd_bus_match_signal(connection->bus, &connection->match, kLogin, kLoginPath, kLoginManager, "PrepareForSleep",
                            &Connection::OnPrepareForSleep, connection.get()) < 0)
        return false;
    // Only queued here: the call is sent and its reply handled on the thread.
    connection->AskForInhibitor();
    // The thread starts only once everything it reads has been set.
    connection->thread = std::thread([c = connection.get()] { c->Run(); });
    connection_ = std::move(connection);
    return true;
}

void SleepWatcher::Stop() { connection_.reset(); }

bool SleepWatcher::Watching() const { return connection_ != nullptr; }

}  // namespace murmex::session
