// Hiss through an all-pole filter of the True Speech predictor's order,
// given by its reflection coefficients: noise that takes the predictor to
// the edges of its codebooks, with no pitch to follow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace murmex::acm::test {

using ReflectionCoefficients = std::array<double, 8>;

// High reflections at the top orders: a bright hiss. Short clips of it,
// each a recording of its own, now and then make the encoder's best
// parameters pack to a frame holding four 0xFF bytes in a row (seed 1 at
// an RMS of 3000, 480 samples, does in its first frame).
inline constexpr ReflectionCoefficients kBrightHiss = {0.405, 0.165, -0.433, -0.212, 0.342, 0.898, 0.796, 0.916};

// `samples` of the hiss at an RMS of `rms`, 16-bit. The noise is drawn from
// the generator's raw output, the same on every standard library.
std::vector<std::int16_t> ShapedHiss(const ReflectionCoefficients& k, double rms, unsigned seed, std::size_t samples);

}  // namespace murmex::acm::test
