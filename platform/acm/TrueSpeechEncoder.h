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
    // one another (the encoder keeps the state between them). No frame holds
    // four 0xFF bytes in a row or ends in 0xFF: the cards that keep this
    // format find a message's end where erased bytes begin, so such a frame
    // would cut the message short. Where the best parameters would pack to
    // one, the nearest frame that does not is taken.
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
    using SubframeWeighting = std::array<Coefficients, truespeech::kSubframes>;
    // Runs a frame of fixed parameters through the decoder's model and the
    // error weighting; returns its weighted error energy.
    double RunFrame(const truespeech::Frame& frame, std::span<const double> speech, const SubframeWeighting& weighting);
    // Replaces a frame that would end a message early by its nearest one
    // that does not; the state then follows the frame taken.
    void KeepMessagesWhole(truespeech::Frame& frame, const truespeech::Synthesis& before,
                           const FilterMemory& errorBefore, std::span<const double> speech,
                           const SubframeWeighting& weighting);

    truespeech::Synthesis synthesis_;
    double highPassIn_ = 0, highPassOut_ = 0;
    Coefficients previous_{};  // the last frame's predictor, unquantised
    FilterMemory errorWeighting_;
    FilterMemory speechWeighting_;
    // Weighted speech: the lags before this frame, then the frame.
    std::array<double, kPitchHistory + truespeech::kFrameSamples> weighted_{};
};

}  // namespace murmex::acm
