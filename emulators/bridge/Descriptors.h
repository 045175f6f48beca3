// The bridge's USB descriptors: one configuration with one vendor-specific
// interface and its three bulk endpoints. The second generation puts its
// endpoints at other addresses and carries a block of vendor descriptors and
// an alternate setting, which make its configuration descriptor longer than
// a first read of 521 bytes takes.
#pragma once

#include <cstdint>
#include <vector>

#include "BridgeEmulator.h"

namespace murmex::bridge {

// The bulk endpoints in the order the interface lists them.
struct BridgeEndpoints {
    std::uint8_t out;     // data to the card
    std::uint8_t in;      // data from the card
    std::uint8_t status;  // the 8-byte MMC write status block
};

struct Descriptors {
    static constexpr std::uint8_t kConfigurationValue = 1;
    static constexpr std::uint16_t kMaxPacket = 64;

    static BridgeEndpoints Endpoints(BridgeModel model);
    static std::vector<std::uint8_t> Device(std::uint16_t vendorId, std::uint16_t productId);
    // Empty for any index but 0: the bridge has one configuration.
    static std::vector<std::uint8_t> Configuration(std::uint8_t index, BridgeModel model);
};

}  // namespace murmex::bridge
