// The "log=FILE" trail: a line per transfer, power change, reset and
// departure, appended to what the file held.
#include <fstream>
#include <regex>
#include <thread>

#include "BridgeWire.h"

namespace murmex::bridge::test {
namespace {

using namespace std::chrono_literals;

// Names the log after the image path plus ".log" and deletes it on destruction, so each test's
// trail goes with the test.
class TempLog {
public:
    explicit TempLog(const TempImage& image) : path_(image.Path() + ".log") {}
    ~TempLog() { std::filesystem::remove(path_); }
    const std::string& Path() const { return path_; }

    // The lines without their time stamps (which must be there).
    std::vector<std::string> Lines() const {
        // A stamp is whole seconds, a dot, exactly three fraction digits and a space. A line
        // without one is kept with an "unstamped: " prefix, so a missing stamp fails the
        // comparison instead of disappearing.
        static const std::regex stamped(R"(^\d+\.\d{3} (.*)$)");
        std::ifstream in(path_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            lines.push_back(std::regex_match(line, match, stamped) ? match[1].str() : "unstamped: " + line);
        }
        return lines;
    }

private:
    std::string path_;
};

TEST(BridgeLogFileTest, ALinePerTransferPowerChangeResetAndDepartureAppended) {
    TempImage image(4 * kMiB);
    TempLog log(image);
    // A line written before the bridge starts; it must survive as the first entry, which shows the
    // bridge appends.
    std::ofstream(log.Path()) << "0.000 an earlier bridge\n";
    {
        // The inner scope destroys the bridge before Lines() reads the file. Per the expected
        // trail, the first mode request ends in "error 0" under "port-off", and the same request
        // completes after ResetPort.
        BridgeEmulator bridge(Options(image, "port-off,unplug=4,log=" + log.Path()));
        std::atomic<bool> left = false;
        bridge.OnDeparture([&left] { left = true; });
        Host host(bridge);
        bridge.SetConfiguration(1);
        host.Out(req::kMode, 3);
        bridge.ResetPort();
        std::vector<std::uint8_t> none;
        bridge.Control({0x42, req::kMode, 3, 0x0002, 0}, none);
        host.In(req::kReady, 0, 1);
        bridge.ResetPipe(kBulkIn);
        // Per the expected trail, SetPower(3) is logged as D2, a bulk IN while in that state ends
        // "asleep 0", and SetPower(1) is logged as D0.
        bridge.SetPower(3);
        std::vector<std::uint8_t> data(64);
        bridge.Bulk(kBulkIn, data);
        bridge.SetPower(1);
        bridge.Bulk(kBulkIn, data);
        host.BulkOut({1, 2, 3});
        // Departure is awaited through an atomic flag for up to 500 × 10 ms = 5 s, not assumed to
        // have happened at once. "left" must be the last line.
        for (int wait = 0; wait < 500 && !left; ++wait) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(left);
    }
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "an earlier bridge",
                               "set-configuration 1 -> completed",
                               "control-out type=0x40 request=0x0a value=0x0003 index=0x0000 length=0 -> error 0",
                               "port-reset",
                               "control-out type=0x42 request=0x0a value=0x0003 index=0x0002 length=0 -> completed 0",
                               "control-in type=0xc0 request=0x05 value=0x0000 index=0x0000 length=1 -> completed 1",
                               "pipe-reset endpoint=0x82",
                               "power D2",
                               "bulk-in endpoint=0x82 length=64 -> asleep 0",
                               "power D0",
                               "bulk-in endpoint=0x82 length=64 -> completed 64",
                               "bulk-out endpoint=0x01 length=3 -> completed 3",
                               "left",
                           }));
}

}  // namespace
}  // namespace murmex::bridge::test
