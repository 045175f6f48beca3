// The bridge's pipes, taken by their position in the first interface of its
// configuration: 0 bulk OUT (writes), 1 bulk IN (reads), 2 bulk IN (reads
// of exactly 8 bytes: the write status block). Whatever the addresses are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ConfigurationDescriptor.h"

namespace murmex::tavrin2 {

// Every pipe moves at most this much per transfer; longer requests go in stages.
inline constexpr std::uint32_t kStageBytes = 16384;

struct BridgePipes {
    enum Position : std::size_t { kWrite = 0, kRead = 1, kStatusRead = 2, kCount = 3 };

    std::array<std::uint8_t, kCount> endpoint{};

    // The pipe for a read of `bytes`.
    Position ForRead(std::size_t bytes) const;
    // "pipe 0: endpoint 0x01 bulk OUT, max transfer 16384", one line a pipe.
    std::vector<std::string> Describe() const;
};

// Nothing when the first interface has fewer than three endpoints or one of
// them is not the bulk pipe of the direction its position needs.
std::optional<BridgePipes> PipesOf(const usb::ConfigurationInfo& configuration);

}  // namespace murmex::tavrin2
