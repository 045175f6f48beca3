/*
 * Finds the bridge's pipes by position. PipesOf checks that the first three endpoints of the first
 * interface are bulk in the expected directions and copies their addresses; endpoints after the
 * third are ignored. ForRead sends a read of exactly 8 bytes to the status pipe and any other read
 * to the read pipe. Describe writes one line per pipe.
 */
#include "BridgePipes.h"

#include <cstdio>

namespace murmex::tavrin2 {

namespace {

constexpr std::uint8_t kTransferTypeMask = 0x03;
constexpr std::uint8_t kBulk = 0x02;
constexpr std::uint8_t kIn = 0x80;
// The 8-byte write status block has a pipe of its own.
constexpr std::size_t kStatusBlockBytes = 8;

bool IsBulk(const usb::EndpointInfo& endpoint, bool in) {
    // Attribute bits 0b10 mark a bulk endpoint and address bit 7 marks IN; for example, 0x82 is IN
    // and 0x01 is OUT.
    return (endpoint.attributes & kTransferTypeMask) == kBulk && ((endpoint.address & kIn) != 0) == in;
}

}  // namespace

BridgePipes::Position BridgePipes::ForRead(std::size_t bytes) const {
    return bytes == kStatusBlockBytes ? kStatusRead : kRead;
}

std::vector<std::string> BridgePipes::Describe() const {
    static const char* const kUse[kCount] = {"bulk OUT", "bulk IN", "bulk IN (8-byte reads)"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kCount; ++i) {
        char line[96];
        // Every pipe reports kStageBytes as its max transfer; snprintf cuts a line at 95
        // characters.
        std::snprintf(line, sizeof line, "pipe %zu: endpoint 0x%02X %s, max transfer %u", i, unsigned{endpoint[i]},
                      kUse[i], unsigned{kStageBytes});
        lines.emplace_back(line);
    }
    return lines;
}

std::optional<BridgePipes> PipesOf(const usb::ConfigurationInfo& configuration) {
    if (configuration.interfaces.empty()) return std::nullopt;
    const auto& endpoints = configuration.interfaces.front().endpoints;
    // Fewer than three endpoints yields nothing, since the positions index the list directly.
    if (endpoints.size() < BridgePipes::kCount) return std::nullopt;
    if (!IsBulk(endpoints[BridgePipes::kWrite], false) || !IsBulk(endpoints[BridgePipes::kRead], true) ||
        !IsBulk(endpoints[BridgePipes::kStatusRead], true))
        return std::nullopt;
    BridgePipes pipes;
    for (std::size_t i = 0; i < BridgePipes::kCount; ++i) pipes.endpoint[i] = endpoints[i].address;
    return pipes;
}

}  // namespace murmex::tavrin2
