// Our True Speech encoder, by analysis through synthesis. Per frame: an
// 8th-order predictor from the frame's autocorrelation, its reflection
// coefficients rounded to the format's codebooks. Per subframe, against a
// perceptually weighted error (zeros of a finer, 10th-order envelope of the
// speech, its poles widened):
// the pitch lag and two-tap filter, then seven pulses and their common scale,
// each chosen by what the decoder would make of it. The decoder's state runs
// alongside (truespeech::Synthesis), so the two never drift apart.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "TrueSpeechFrame.h"
#include "TrueSpeechSynthesis.h"

namespace murmex::acm {

class TrueSpeechEncoder {
public:
    // One frame of 240 samples at 8000 Hz into its 32 bytes; frames follow
    // one another (the encoder keeps the state between them).
    std::array<std::uint8_t, truespeech::kFrameBytes> Encode(std::span<const std::int16_t, truespeech::kFrameSamples> pcm);

    // The weighting follows a finer envelope than the format's predictor
    // can carry; the predictor's coefficients are the first of these.
    static constexpr std::size_t kWeightOrder = 10;
    using Coefficients = std::array<double, kWeightOrder>;  // a[0] weighs y[n-1]
    // The memories of a pole-zero filter: its last inputs and outputs.
    struct FilterMemory {
        Coefficients in{}, out{};
    };

private:
    static constexpr std::size_t kPitchHistory = truespeech::kMaxLag + 1;

    // Returns the subframe's weighted error energy.
    double EncodeSubframe(truespeech::Frame& frame, std::size_t q, std::span<const double> speech,
                        const Coefficients& weighting);
    int OpenLoopLag(std::size_t half) const;

    truespeech::Synthesis synthesis_;
    double highPassIn_ = 0, highPassOut_ = 0;
    Coefficients previous_{};  // the last frame's predictor, unquantised
    FilterMemory errorWeighting_;
    FilterMemory speechWeighting_;
    // Weighted speech: the lags before this frame, then the frame.
    std::array<double, kPitchHistory + truespeech::kFrameSamples> weighted_{};
};

}  // namespace murmex::acm
