/*
 * Makes a repeatable, pitchless noise clip: it turns the eight reflection coefficients into an
 * all-pole filter, drives that filter with seeded noise, drops a settling stretch, and scales the
 * rest to the requested RMS as 16-bit samples.
 */
#include "ShapedHiss.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace murmex::acm::test {

std::vector<std::int16_t> ShapedHiss(const ReflectionCoefficients& k, double rms, unsigned seed, std::size_t samples) {
    // The direct form of the lattice, one order at a time.
    std::array<double, 9> a{1};
    for (std::size_t m = 0; m < k.size(); ++m) {
        std::array<double, 9> next = a;
        // Step-up recursion: each order folds its reflection coefficient into the direct-form
        // taps.
        for (std::size_t j = 1; j <= m; ++j) next[j] = a[j] + k[m] * a[m + 1 - j];
        next[m + 1] = k[m];
        a = next;
    }
    constexpr std::size_t kSettle = 200;
    std::mt19937 generator(seed);
    std::vector<double> y(samples + kSettle, 0);
    // Starting at k.size() keeps every y[n - j] index at zero or above.
    for (std::size_t n = k.size(); n < y.size(); ++n) {
        double v = 0;
        // Four centred uniform draws sum to a roughly bell-shaped excitation.
        for (int i = 0; i < 4; ++i) v += static_cast<double>(generator()) / 4294967296.0 - 0.5;
        for (std::size_t j = 1; j < a.size(); ++j) v -= a[j] * y[n - j];
        y[n] = v;
    }
    double energy = 0;
    for (std::size_t n = kSettle; n < y.size(); ++n) energy += y[n] * y[n];
    // Gain uses only the samples after the settling stretch.
    const double gain = rms / std::sqrt(energy / static_cast<double>(std::max<std::size_t>(samples, 1)));
    std::vector<std::int16_t> pcm(samples);
    for (std::size_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(y[i + kSettle] * gain, -32768.0, 32767.0)));
    return pcm;
}

}  // namespace murmex::acm::test
