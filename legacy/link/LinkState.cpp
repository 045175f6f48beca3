/*
 * Keeps the single LinkState, made on first use, and maps candidate numbers 1 to 3 to fixed port
 * addresses, and any other number to 0.
 */
#include "LinkState.h"

#include <array>

namespace murmex::legacy {

LinkState& Link() {
    static LinkState state;
    return state;
}

std::uint16_t CandidatePort(int index) {
    static constexpr std::array<std::uint16_t, 3> kCandidates{0x378, 0x278, 0x3BC};
    return index >= 1 && index <= 3 ? kCandidates[static_cast<std::size_t>(index - 1)] : 0;
}

}  // namespace murmex::legacy
