// The True Speech decoder's arithmetic, step by step and bit for bit, as
// our encoder needs it: the encoder picks each subframe's parameters against
// what the decoder will make of them, and then runs this same state forward,
// so that encoder and decoder stay in step frame after frame.
//
// Per frame: the reflection coefficients become an 8th-order predictor (Q12)
// for the last two subframes, blended with the previous frame's for the
// first two. Per subframe: a two-tap pitch filter on the excitation history
// plus seven pulses make the excitation; the predictor turns it into speech,
// and an output filter (zeros and poles of the predictor, a tilt from the
// first reflection coefficient) shapes what is heard.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "TrueSpeechFrame.h"

namespace murmex::acm::truespeech {

using Subframe = std::array<std::int16_t, kSubframeSamples>;
using Predictor = std::array<std::int16_t, kOrder>;

class Synthesis {
public:
    // Takes a new frame's predictor; the subframes follow.
    void StartFrame(const Frame& frame);
    // The predictor (Q12, coefficient of y[n-1] first) subframe q speaks through.
    const Predictor& SubframePredictor(std::size_t q) const { return filters_[q]; }

    // The excitation history as the pitch filter reads it: back = 1 is the
    // last sample.
    std::int16_t History(int back) const { return static_cast<std::int16_t>(history_[kHistory - back]); }
    // The pitch contribution of a 7-bit pitch code over a lag base.
    void PitchVector(int code, int lagBase, Subframe& out) const;
    // The seven pulses of subframe q of the frame, placed.
    static void Pulses(const Frame& frame, std::size_t q, Subframe& out);

    // Runs subframe q of the frame: updates the history and the filter
    // memories. `speech` gets the predictor's output, `heard` the output
    // filter's (what the decoder hands out).
    void RunSubframe(const Frame& frame, std::size_t q, Subframe& speech, Subframe& heard);
    // The decoder's last step of a frame.
    void EndFrame();
    // Predictor memory: back = 1 is the last speech sample.
    std::int16_t SpeechMemory(int back) const { return speechMemory_[static_cast<std::size_t>(back - 1)]; }

    // A whole frame, as the decoder hands it out.
    void DecodeFrame(const Frame& frame, std::span<std::int16_t, kFrameSamples> out);

private:
    static constexpr int kHistory = 146;

    void Postfilter(std::size_t q, Subframe& samples);

    std::array<std::int16_t, kOrder> current_{};  // this frame's predictor
    std::array<int, kOrder> previous_{};
    std::array<Predictor, kSubframes> filters_{};
    int firstReflection_ = 0;
    std::array<int, kHistory> history_{};
    Predictor speechMemory_{};
    Predictor zeroMemory_{};
    Predictor poleMemory_{};
};

}  // namespace murmex::acm::truespeech
