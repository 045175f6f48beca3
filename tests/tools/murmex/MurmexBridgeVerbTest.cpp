// murmex bridge list|info|watch: the built program on emulated bridges, as a
// user or a script runs it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "MurmexCliFixture.h"
#include "PrivateLoginManager.h"

namespace {

using namespace murmex::test;
using nlohmann::json;

// Splits text into lines without their newlines; a final newline gives no empty last line, and an
// empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each test starts with a freshly formatted card.tmf in the scratch directory, which the emulated
// bridge serves. Run covers verbs that exit by themselves; StartWatch, Printed and EndWatch drive
// a watch that runs until it is signalled.
class MurmexBridgeVerb : public MurmexCli {
protected:
    void SetUp() override {
        MurmexCli::SetUp();
        // Bridge() and StartWatch both point the emulator at this image, so a failed format stops
        // the test here rather than in every check after it.
        ASSERT_EQ(Run("format card.tmf --variant 0xFF000022").status, 0);
    }

    // The emulated bridge over the test's card, with the emulator's options.
    std::string Bridge(const std::string& options = "", const std::string& driver = "") const {
        // Builds shell assignments for Run's prefix. For example, Bridge("leave=300", "tavrin2")
        // gives MURMEX_BRIDGE_EMULATOR='<dir>/card.tmf,leave=300' MURMEX_BRIDGE_DRIVER='tavrin2'.
        // The options join the image path after a comma, inside one quoted value.
        std::string environment = "MURMEX_BRIDGE_EMULATOR='" + (dir_ / "card.tmf").string() +
                                  (options.empty() ? "" : "," + options) + "'";
        // An empty driver leaves MURMEX_BRIDGE_DRIVER unset, so the program picks its own driver.
        if (!driver.empty()) environment += " MURMEX_BRIDGE_DRIVER='" + driver + "'";
        return environment;
    }

    // Starts `murmex bridge watch` on the bridge, its output in out.txt;
    // `environment` adds to the bridge's.
    pid_t StartWatch(const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        const std::string image = (dir_ / "card.tmf").string();
        // The parent may poll out.txt before the child opens and truncates it, so an out.txt left
        // by an earlier watch in the same test must be gone first.
        fs::remove(dir_ / "out.txt");
        // A fork rather than Run: Run waits in system() for the program to exit, but a watch ends
        // only on a signal, so the test needs the child's pid.
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("MURMEX_BRIDGE_EMULATOR", image.c_str(), 1);
            // These are set only in the child, so the test's own environment is untouched. A pair
            // naming MURMEX_BRIDGE_EMULATOR would override the image set above.
            for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
            // Only stdout is redirected, to the file that Printed and EndWatch read; stdin and
            // stderr stay the test's.
            const int out = ::open((dir_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::execl(tool_.c_str(), "murmex", "bridge", "watch", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return child;
    }

    // Whether the watch has printed `line` within 10 seconds.
    bool Printed(const std::string& line) {
        // Rereads the whole of out.txt every 20 ms until the deadline. A line still being written
        // simply fails that round and matches on a later one.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < giveUp) {
            // Matches whole lines only, so "power emulated-1 D2" is not found inside a longer
            // line. A missing file reads as empty and matches nothing.
            for (const auto& printed : Lines(ReadFile(dir_ / "out.txt")))
                if (printed == line) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Sends `signal` and gives the exit status (-1: still running 5 s later,
    // then killed) and what the watch printed.
    Result EndWatch(pid_t child, int signal) {
        ::kill(child, signal);
        // Holds the wait status; if the child has already gone, the loop below ends at once.
        int raw = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // With WNOHANG, waitpid gives 0 while the child still runs, so this polls every 20 ms.
        while (::waitpid(child, &raw, WNOHANG) == 0) {
            // Past 5 s the watch is killed and reaped, so no child outlives the test, and -1
            // reports that the first signal did not end it.
            if (std::chrono::steady_clock::now() > giveUp) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &raw, 0);
                return {-1, ReadFile(dir_ / "out.txt"), {}};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A child ended by a signal also gives -1, so a status of 0 means the watch handled the
        // signal and exited normally with 0. err stays empty because stderr was not captured.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir_ / "out.txt"), {}};
    }
};

TEST_F(MurmexBridgeVerb, ListShowsEachDriversBridgeAsTextAndJson) {
    struct Case {
        const char* driver;  // MURMEX_BRIDGE_DRIVER; empty: unset
        const char* bound;   // the driver the list names
        const char* state;
    };
    // No variable and "tavrin" both bind tavrin, "tavrin2" binds itself, and the unknown "nope"
    // leaves the bridge unbound in state no-driver.
    for (const Case c : {Case{"", "tavrin", "started"}, Case{"tavrin", "tavrin", "started"},
                         Case{"tavrin2", "tavrin2", "started"}, Case{"nope", "", "no-driver"}}) {
        SCOPED_TRACE(c.driver);
        const Result text = Run("bridge list", Bridge("", c.driver));
        ASSERT_EQ(text.status, 0) << text.err;
        const auto lines = Lines(text.out);
        // A header line and one row for the single emulated bridge.
        ASSERT_EQ(lines.size(), 2u) << text.out;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(
            "ID +LOCATION +VID:PID +BACKEND +DRIVER +DEVICE +STATE +POWER +HANDLES")))
            << lines[0];
        // An empty bound shows as "-". For "nope" the row must read "1 emulated-1 1209:0001
        // emulator - <device> no-driver <power> 0". DEVICE may be any token without spaces, and
        // POWER is D0 to D3 or "-".
        EXPECT_TRUE(std::regex_match(lines[1], std::regex(std::string("1 +emulated-1 +1209:0001 +emulator +") +
                                                          (*c.bound ? c.bound : "-") + " +\\S+ +" + c.state +
                                                          " +(D[0-3]|-) +0")))
            << lines[1];

        const Result listed = Run("bridge list --json", Bridge("", c.driver));
        ASSERT_EQ(listed.status, 0) << listed.err;
        const json bridge = json::parse(listed.out).at("bridges").at(0);
        EXPECT_EQ(bridge.at("id"), 1);
        EXPECT_EQ(bridge.at("location"), "emulated-1");
        EXPECT_EQ(bridge.at("vid"), "1209");
        EXPECT_EQ(bridge.at("pid"), "0001");
        EXPECT_EQ(bridge.at("backend"), "emulator");
        // In JSON an unbound driver is the empty string, as c.bound is for "nope".
        EXPECT_EQ(bridge.at("driver"), c.bound);
        EXPECT_EQ(bridge.at("state"), c.state);
        EXPECT_EQ(bridge.at("handles"), 0);
        EXPECT_TRUE(std::regex_match(bridge.at("power").get<std::string>(), std::regex("D[0-3]|-")));
        // A driver that is not there is named once, with the ones that are.
        const std::size_t complaints =
            Occurrences(listed.err, "MURMEX_BRIDGE_DRIVER: no driver 'nope' (installed: tavrin, tavrin2)");
        // The warning appears once in the JSON run's stderr for "nope" and never for the drivers
        // that exist.
        EXPECT_EQ(complaints, std::string(c.driver) == "nope" ? 1u : 0u) << listed.err;
    }
}

// Without Bridge() no emulator is configured. list still succeeds with an empty result, but info
// needs a bridge and exits 1.
TEST_F(MurmexBridgeVerb, WithoutABridgeListIsEmptyAndInfoFails) {
    const Result text = Run("bridge list");
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "No bridge found.\n");
    const Result listed = Run("bridge list --json");
    EXPECT_EQ(listed.status, 0);
    // Compared as parsed JSON, so spacing and key order do not matter.
    EXPECT_EQ(json::parse(listed.out), json::parse(R"({"bridges":[]})"));
    const Result info = Run("bridge info");
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, "murmex: no bridge found\n");
}

TEST_F(MurmexBridgeVerb, InfoFindsTheBridgeByIdOrLocationAndNamesOneThatIsNot) {
    // An empty argument lets info take the only bridge; "1" finds it by ID, "emulated-1" by
    // location.
    for (const char* which : {"", "1", "emulated-1"}) {
        SCOPED_TRACE(which);
        const Result described = Run(std::string("bridge info ") + which + " --json", Bridge());
        ASSERT_EQ(described.status, 0) << described.err;
        const json bridge = json::parse(described.out);
        EXPECT_EQ(bridge.at("location"), "emulated-1");
        // The descriptors as the device gave them: a device descriptor of 18
        // bytes, a configuration descriptor whose own total length is its size.
        const std::string device = bridge.at("deviceDescriptor");
        const std::string configuration = bridge.at("configurationDescriptor");
        // Descriptors are hex, two characters a byte. "1201" is bLength 0x12 = 18 and descriptor
        // type 1, so 36 characters.
        EXPECT_EQ(device.substr(0, 4), "1201");
        EXPECT_EQ(device.size(), 36u);
        ASSERT_GE(configuration.size(), 8u);
        EXPECT_EQ(configuration.substr(0, 4), "0902");
        // wTotalLength is bytes 2–3, little-endian, so the high byte (characters 6–7) goes first.
        // For example, "09022000…" gives 0x0020 = 32 bytes, which is 64 characters.
        const unsigned total = std::stoul(configuration.substr(6, 2) + configuration.substr(4, 2), nullptr, 16);
        EXPECT_EQ(configuration.size(), 2 * total);
        // The bridge's bulk pipes: data out, data in, status in.
        std::vector<std::string> bulk;
        for (const json& e : bridge.at("endpoints"))
            if (e.at("type") == "bulk") bulk.push_back(e.at("direction").get<std::string>());
        // Bulk endpoints must keep their descriptor order: out, then in, then in.
        EXPECT_EQ(bulk, (std::vector<std::string>{"out", "in", "in"}));
        EXPECT_EQ(bridge.at("capabilities").at("deviceState").at("S0"), "D0");
        EXPECT_TRUE(bridge.at("driverDetails").is_array());
    }
    const Result text = Run("bridge info emulated-1", Bridge());
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Bridge 1 at emulated-1\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Device descriptor (18 bytes):\n  0000  12 01"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(" bulk, "), std::string::npos) << text.out;

    // An unknown ID, an unknown emulated location and a location in another form each exit 1 and
    // echo the argument as given, with nothing on stdout.
    for (const char* missing : {"99", "emulated-7", "1-2.3"}) {
        const Result none = Run(std::string("bridge info ") + missing, Bridge());
        EXPECT_EQ(none.status, 1);
        EXPECT_EQ(none.err, std::string("murmex: no bridge ") + missing + "\n");
        EXPECT_EQ(none.out, "");
    }
}

// A bridge that leaves the bus a moment after it is plugged in: the watch
// sees it arrive, then pulled, and ends when its time is up.
TEST_F(MurmexBridgeVerb, WatchSeesABridgeArriveAndLeave) {
    for (const char* driver : {"tavrin", "tavrin2"}) {
        SCOPED_TRACE(driver);
        const auto started = std::chrono::steady_clock::now();
        // The leave option makes the emulated bridge go away after it arrives; --for 1.5 ends the
        // watch on its own.
        const Result text = Run("bridge watch --for 1.5", Bridge("leave=300", driver));
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_EQ(text.status, 0) << text.err;
        // Time is measured from outside: not much under 1.5 s, and well under 6 s including
        // startup and shutdown.
        EXPECT_GE(took, std::chrono::milliseconds(1400));
        EXPECT_LT(took, std::chrono::seconds(6));
        const auto lines = Lines(text.out);
        ASSERT_GE(lines.size(), 2u) << text.out;
        EXPECT_EQ(lines.front(), std::string("arrived emulated-1 1209:0001 ") + driver);
        EXPECT_EQ(lines.back(), "removed emulated-1 surprise");
        // Besides the arrival and removal, only arrived, removed or power lines may appear, so
        // power changes along the way are accepted.
        for (const auto& line : lines)
            EXPECT_TRUE(std::regex_match(line, std::regex("arrived .*|removed .*|power emulated-1 D[0-3]"))) << line;

        // In JSON mode each line is one event object, parsed separately.
        const Result listed = Run("bridge watch --for 1.5 --json", Bridge("leave=300", driver));
        ASSERT_EQ(listed.status, 0) << listed.err;
        const auto events = Lines(listed.out);
        ASSERT_GE(events.size(), 2u) << listed.out;
        const json arrived = json::parse(events.front());
        EXPECT_EQ(arrived.at("event"), "arrived");
        EXPECT_EQ(arrived.at("vid"), "1209");
        EXPECT_EQ(arrived.at("driver"), driver);
        const json removed = json::parse(events.back());
        EXPECT_EQ(removed.at("event"), "removed");
        EXPECT_EQ(removed.at("location"), "emulated-1");
        EXPECT_EQ(removed.at("surprise"), true);
    }
}

TEST_F(MurmexBridgeVerb, CtrlCOrATerminationRequestEndsTheWatchCleanly) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t watch = StartWatch();
        // Waiting for the arrival line means the signal comes once the watch is running, not while
        // it starts.
        EXPECT_TRUE(Printed("arrived emulated-1 1209:0001 tavrin")) << ReadFile(dir_ / "out.txt");
        // Status 0 requires the watch to handle the signal and exit by itself; being killed by it
        // would give -1.
        EXPECT_EQ(EndWatch(watch, signal).status, 0);
    }
}

// A watch runs for long, so its bridges sleep and wake with the system: a
// login manager on a system bus of the test's own says the system goes to
// sleep, and wakes.
TEST_F(MurmexBridgeVerb, AWatchedBridgeSleepsAndWakesWithTheSystem) {
    PrivateLoginManager login;
    if (!login.Running()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
    // The watch's system bus is the private one, so PrepareForSleep below reaches it and the real
    // system's sleep does not.
    const pid_t watch = StartWatch({{"DBUS_SYSTEM_BUS_ADDRESS", login.Address()}});
    EXPECT_TRUE(Printed("arrived emulated-1 1209:0001 tavrin")) << ReadFile(dir_ / "out.txt");
    login.PrepareForSleep(true);
    EXPECT_TRUE(Printed("power emulated-1 D2")) << ReadFile(dir_ / "out.txt");
    login.PrepareForSleep(false);
    EXPECT_TRUE(Printed("power emulated-1 D0")) << ReadFile(dir_ / "out.txt");
    const Result watched = EndWatch(watch, SIGINT);
    EXPECT_EQ(watched.status, 0);
    // The exact list shows that ending on SIGINT adds no further line, such as a removal.
    EXPECT_EQ(Lines(watched.out), (std::vector<std::string>{"arrived emulated-1 1209:0001 tavrin",
                                                            "power emulated-1 D2", "power emulated-1 D0"}));
}

TEST_F(MurmexBridgeVerb, UsageErrorsExitTwo) {
    // Covers a missing or unknown subcommand, extra arguments, --for without a value or with a
    // non-number, zero or negative value, --for on list, and --image or --bridge before bridge
    // verbs.
    for (const char* args : {"bridge", "bridge frob", "bridge list extra", "bridge info 1 2", "bridge watch now",
                             "bridge watch --for", "bridge watch --for x", "bridge watch --for 0",
                             "bridge watch --for -3", "bridge list --for 2", "--image card.tmf bridge list",
                             "--bridge bridge info"}) {
        SCOPED_TRACE(args);
        const Result r = Run(args, Bridge());
        EXPECT_EQ(r.status, 2);
        // rfind at position 0 tests that the message starts with "murmex: ".
        EXPECT_EQ(r.err.rfind("murmex: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("murmex bridge watch [--for S] [--json]"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
