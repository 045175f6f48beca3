/*
 * Checks ParseBridgeOptions, which turns one comma-separated string into BridgeOptions: the first
 * item is the card image path and each later item sets one field. It also checks that building a
 * BridgeEmulator fails when a named file cannot be opened.
 */
#include <stdexcept>

#include "BridgeWire.h"

namespace murmex::bridge::test {
namespace {

TEST(BridgeOptionsTest, ParsesEveryOption) {
    // Repeatable options accumulate in the order given, not sorted. For example, bad=3 then
    // bad=0x10 gives {3, 16}, so hex is accepted, and refuse-clock=2,1 keeps {2, 1}. Item names
    // differ from field names: busy sets neverReady, crc sets corruptCrc and gen2 selects
    // BridgeModel::Second.
    const BridgeOptions o = ParseBridgeOptions(
        "card.tmf,mmc,mmc1=/tmp/two.img,bad=3,bad=0x10,busy,crc,short,refuse-clock=2,refuse-clock=1,nocard,unplug=40,"
        "ready-after=40,reject-write=2,datacrc,short-answers=3,refuse-mode=3,refuse-mode=4,gen2,sleep=D3,port-off,async,"
        "leave=250,log=/tmp/bridge.log");
    EXPECT_EQ(o.imagePath, "card.tmf");
    EXPECT_TRUE(o.mmc);
    EXPECT_EQ(o.secondMmcPath, "/tmp/two.img");
    EXPECT_EQ(o.badBlocks, (std::vector<std::uint32_t>{3, 16}));
    EXPECT_TRUE(o.neverReady);
    EXPECT_TRUE(o.corruptCrc);
    EXPECT_TRUE(o.shortReads);
    EXPECT_EQ(o.refusedClocks, (std::vector<unsigned>{2, 1}));
    EXPECT_TRUE(o.noCard);
    EXPECT_EQ(o.unplugAfter, 40u);
    EXPECT_EQ(o.readyAfter, 40u);
    EXPECT_EQ(o.rejectWrite, 2u);
    EXPECT_TRUE(o.corruptDataCrc);
    EXPECT_EQ(o.shortAnswers, 3u);
    EXPECT_EQ(o.refusedModes, (std::vector<unsigned>{3, 4}));
    EXPECT_EQ(o.model, BridgeModel::Second);
    // sleep=Dn is stored as n + 1, so D3 reads back as 4.
    EXPECT_EQ(o.sleepState, 4);
    EXPECT_TRUE(o.portOff);
    EXPECT_TRUE(o.async);
    EXPECT_EQ(o.leaveAfter, std::chrono::milliseconds(250));
    EXPECT_EQ(o.logPath, "/tmp/bridge.log");
}

TEST(BridgeOptionsTest, SleepStateNamesTheDeviceState) {
    const struct {
        const char* option;
        std::uint8_t state;
    } cases[] = {{"sleep=D1", 2}, {"sleep=D2", 3}, {"sleep=D3", 4}};
    for (const auto& c : cases) EXPECT_EQ(ParseBridgeOptions(std::string("card.tmf,") + c.option).sleepState, c.state) << c.option;
}

TEST(BridgeOptionsTest, ImageAloneLeavesEverythingOff) {
    const BridgeOptions o = ParseBridgeOptions("/cards/sm.tmf");
    EXPECT_EQ(o.imagePath, "/cards/sm.tmf");
    EXPECT_FALSE(o.mmc || o.neverReady || o.corruptCrc || o.shortReads || o.noCard);
    EXPECT_TRUE(o.badBlocks.empty() && o.refusedClocks.empty() && o.secondMmcPath.empty());
    EXPECT_EQ(o.unplugAfter, 0u);
    // These are the non-zero defaults: readyAfter is 3, and sleepState is 3, which is D2 in the n
    // + 1 numbering.
    EXPECT_EQ(o.readyAfter, 3u);
    EXPECT_EQ(o.rejectWrite, 0u);
    EXPECT_EQ(o.shortAnswers, 0u);
    EXPECT_TRUE(o.refusedModes.empty());
    EXPECT_EQ(o.model, BridgeModel::First);
    EXPECT_EQ(o.sleepState, 3) << "D2";
    EXPECT_FALSE(o.portOff || o.async);
    EXPECT_FALSE(o.leaveAfter.has_value());
    EXPECT_TRUE(o.logPath.empty());
}

TEST(BridgeOptionsTest, RejectsWhatItDoesNotUnderstandNamingIt) {
    // Each item must be refused with std::invalid_argument, and the message must contain the
    // item's own text. The list covers values on bare flags, empty values, wrong case, trailing
    // junk and numbers one past range, such as 4294967296 for bad and 65536 for short-answers.
    for (const char* option : {"bogus", "bad=", "bad=12x", "bad=4294967296", "unplug=-1", "mmc1=", "busy=1", "MMC", "short-answers=65536", "refuse-mode=",
                               "sleep=D0", "sleep=D4", "sleep=d2", "sleep=", "leave=", "leave=5s", "log=", "gen2=1",
                               "async=yes", "port-off=1"}) {
        try {
            ParseBridgeOptions(std::string("card.tmf,") + option);
            ADD_FAILURE() << option << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(option), std::string::npos) << e.what();
        }
    }
}

TEST(BridgeOptionsTest, FileThatCannotBeOpenedThrows) {
    // Parsing succeeds for all three strings. The failure comes from the BridgeEmulator
    // constructor opening the image, the second MMC image or the log, and it is std::runtime_error
    // rather than invalid_argument.
    EXPECT_THROW(BridgeEmulator(ParseBridgeOptions("/nonexistent/card.tmf")), std::runtime_error);
    TempImage image(4 * kMiB);
    EXPECT_THROW(BridgeEmulator(Options(image, "mmc,mmc1=/nonexistent/two.img")), std::runtime_error);
    EXPECT_THROW(BridgeEmulator(Options(image, "log=/nonexistent/bridge.log")), std::runtime_error);
}

}  // namespace
}  // namespace murmex::bridge::test
