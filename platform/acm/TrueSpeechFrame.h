// One True Speech frame: 240 samples (30 ms at 8000 Hz) in 32 bytes. The
// parameters as the decoder reads them, the format's fixed tables, and the
// packing of the parameters into the frame's bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace murmex::acm::truespeech {

inline constexpr std::size_t kFrameBytes = 32;
inline constexpr std::size_t kFrameSamples = 240;
inline constexpr std::size_t kSubframes = 4;
inline constexpr std::size_t kSubframeSamples = 60;
inline constexpr std::size_t kOrder = 8;  // short-term predictor
inline constexpr std::size_t kPulses = 7;  // per subframe: 3 in its first half, 4 in its second
inline constexpr std::size_t kFirstHalfPulses = 3;
inline constexpr std::size_t kHalf = kSubframeSamples / 2;

// Pitch: the lag is 18 + base (shared by two subframes) + step, the step
// and the two-tap filter travel together in a 7-bit code (step * 25 +
// filter); code 127 means no pitch contribution.
inline constexpr int kMinLag = 18;
inline constexpr int kMaxLag = 145;
inline constexpr int kTapPairs = 25;
inline constexpr int kNoPitch = 127;

struct Frame {
    // Codebook index of each reflection coefficient (5,5,4,4,4,3,3,3 bits).
    std::array<std::uint8_t, kOrder> reflection{};
    // Set: the first two subframes blend this frame's predictor with the
    // previous one; clear: they keep the previous one.
    bool interpolate = true;
    std::array<std::uint8_t, 2> lagBase{};            // per pair of subframes, 8 bits
    std::array<std::uint8_t, kSubframes> pitch{};     // 7-bit code (see above)
    std::array<std::uint8_t, kSubframes> pulseScale{};  // 4 bits
    std::array<std::uint16_t, kSubframes> pulseSigns{};  // 7 x 2 bits, first pulse highest
    std::array<std::uint32_t, kSubframes> pulsePositions{};  // 12 bits first half, 15 bits second
};

std::array<std::uint8_t, kFrameBytes> Pack(const Frame& frame);
Frame Unpack(std::span<const std::uint8_t, kFrameBytes> bytes);

// The format's tables. The values are facts of the bitstream, as the public
// decoder of the format (libavcodec's truespeech_data.h) lists them.
// Reflection coefficients, Q15, one codebook per order, in rising order.
std::span<const std::int16_t> ReflectionCodebook(std::size_t order);
// Two-tap pitch filters, Q14: the tap on the sample one before the lag
// first, then the tap on the lag.
extern const std::array<std::array<std::int16_t, 2>, kTapPairs> kPitchTaps;
// Pulse magnitudes per scale code; a pulse is +m, +3m, -m or -3m (codes 0-3).
extern const std::array<std::int16_t, 16> kPulseMagnitudes;
inline int PulseAmplitude(int scale, int code) {
    const int m = kPulseMagnitudes[static_cast<std::size_t>(scale)];
    return (code & 1 ? 3 * m : m) * (code & 2 ? -1 : 1);
}
// Weights (Q15) the decoder puts on its predictor: bandwidth expansion, and
// the zeros and poles of its output filter.
extern const std::array<std::int16_t, kOrder> kBandwidthExpansion;
extern const std::array<std::int16_t, kOrder> kPostZeros;
extern const std::array<std::int16_t, kOrder> kPostPoles;

// Pulse positions as a combination number: positions (rising, within one
// half of a subframe) to the code the decoder walks, and back. Positions
// holds `count` entries in 0..29.
std::uint32_t PositionsCode(std::span<const int> positions);
// The positions a code names; fewer than count when the code is out of range.
std::size_t PositionsFromCode(std::uint32_t code, std::size_t count, std::span<int> positions);

}  // namespace murmex::acm::truespeech
