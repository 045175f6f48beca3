// What `murmex bridge` shows of bridges no emulated bridge can be: one this
// user may not open, one without a driver, descriptors a device got wrong.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BridgeReport.h"

namespace murmex::bridges {
namespace {

using usb::BridgeInfo;

BridgeInfo RealBridge(BridgeInfo::State state) {
    BridgeInfo b;
    b.id = 3;
    b.location = "1-2.3";
    b.vendor = 0x1209;
    b.product = 0x0002;
    b.backend = "libusb";
    b.state = state;
    return b;
}

TEST(BridgeReport, EachStateIsNamedAndOnlyNoAccessGetsTheUdevHint) {
    struct Case {
        BridgeInfo::State state;
        const char* word;
    };
    for (const Case c : {Case{BridgeInfo::State::Started, "started"}, Case{BridgeInfo::State::Stopped, "stopped"},
                         Case{BridgeInfo::State::NotStarted, "not-started"},
                         Case{BridgeInfo::State::NoDriver, "no-driver"},
                         Case{BridgeInfo::State::NoAccess, "no-access"}}) {
        SCOPED_TRACE(c.word);
        const std::vector<BridgeInfo> bridges = {RealBridge(c.state)};
        const std::string table = BridgeTable(bridges);
        EXPECT_NE(table.find(std::string("  ") + c.word + "  "), std::string::npos) << table;
        const bool hinted = table.find("70-murmex-bridge.rules") != std::string::npos;
        EXPECT_EQ(hinted, c.state == BridgeInfo::State::NoAccess) << table;
        if (hinted) {
            EXPECT_NE(table.find("1-2.3"), std::string::npos);
        }
        const auto json = nlohmann::json::parse(BridgeListJson(bridges));
        EXPECT_EQ(json.at("bridges").at(0).at("state"), c.word);
        EXPECT_EQ(json.at("bridges").at(0).at("pid"), "0002");
        EXPECT_EQ(json.at("bridges").at(0).at("driver"), "");
    }
}

// A configuration descriptor that is cut short or is no configuration
// descriptor at all is shown as it came, without endpoints.
TEST(BridgeReport, ADescriptorThatCannotBeReadIsShownWithoutEndpoints) {
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0x09, 0x02, 0xFF, 0x00},
          std::vector<std::uint8_t>{0x12, 0x01, 0x10, 0x01}}) {
        BridgeInfo b = RealBridge(BridgeInfo::State::Started);
        b.configurationDescriptor = bytes;
        const std::string text = BridgeDetail(b, false);
        EXPECT_NE(text.find("(the configuration descriptor could not be read)"), std::string::npos) << text;
        const auto json = nlohmann::json::parse(BridgeDetail(b, true));
        EXPECT_TRUE(json.at("endpoints").empty());
        EXPECT_EQ(json.at("configurationDescriptor").get<std::string>().size(), 2 * bytes.size());
    }
}

}  // namespace
}  // namespace murmex::bridges
