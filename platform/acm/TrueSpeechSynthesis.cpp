/*
 * Runs the format's decoder model in 32-bit integer arithmetic. StartFrame turns the reflection
 * indices into four subframe predictors. Each RunSubframe adds the pitch contribution to the
 * pulses, passes the sum through the short-term synthesis filter and then the postfilter. EndFrame
 * keeps the frame's predictor for the next frame's interpolation. DecodeFrame calls them in that
 * order. The excitation history, filter memories and predictors carry across subframes and frames,
 * so skipping or reordering a call changes all later output.
 */
#include "TrueSpeechSynthesis.h"

#include <algorithm>

namespace murmex::acm::truespeech {

namespace {

// The decoder works in 32-bit integers and lets sums wrap; so do we, so
// that even a hostile or overdriven frame decodes to the same bits.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
// Wrap16 keeps the low 16 bits as two's complement, while Clip saturates to ±0x7FFE.
std::int16_t Wrap16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::int16_t Clip(std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -0x7FFE, 0x7FFE)); }

// Shifts the memory one step, so memory[k] holds the sample k+1 steps back, newest at 0.
template <typename T>
void Push(std::array<T, kOrder>& memory, T value) {
    std::copy_backward(memory.begin(), memory.end() - 1, memory.end());
    memory[0] = value;
}

// Summed in 64 bits; callers wrap the result to 32 bits where the decoder does.
template <typename Coefficient>
std::int64_t Dot(const Predictor& memory, const std::array<Coefficient, kOrder>& coefficients) {
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < kOrder; ++k) sum += std::int64_t{memory[k]} * coefficients[k];
    return sum;
}

// Predictor from reflection coefficients (step-up recursion, Q15 to Q12),
// then widened in bandwidth.
std::array<std::int16_t, kOrder> PredictorOf(const std::array<std::int16_t, kOrder>& reflection) {
    std::array<std::int16_t, kOrder> a{};
    for (std::size_t i = 0; i < kOrder; ++i) {
        // The update reads the previous step's coefficients while overwriting them; without this
        // copy, later j would read entries already changed.
        const std::array<std::int16_t, kOrder> before = a;
        for (std::size_t j = 0; j < i; ++j)
            a[j] = Wrap16(a[j] + ((before[i - j - 1] * reflection[i] + 0x4000) >> 15));
        // Negates the Q15 reflection coefficient into Q12: r = 16384 gives (8 - 16384) >> 3 =
        // -2047.
        a[i] = static_cast<std::int16_t>((8 - reflection[i]) >> 3);
    }
    for (std::size_t i = 0; i < kOrder; ++i) a[i] = static_cast<std::int16_t>((a[i] * kBandwidthExpansion[i]) >> 15);
    return a;
}

}  // namespace

void Synthesis::StartFrame(const Frame& frame) {
    std::array<std::int16_t, kOrder> reflection{};
    for (std::size_t i = 0; i < kOrder; ++i) {
        const auto book = ReflectionCodebook(i);
        // An index beyond its codebook is held at the last entry, so a Frame with values wider
        // than its fields still decodes.
        reflection[i] = book[std::min<std::size_t>(frame.reflection[i], book.size() - 1)];
    }
    current_ = PredictorOf(reflection);
    firstReflection_ = reflection[0];
    for (std::size_t i = 0; i < kOrder; ++i) {
        if (frame.interpolate) {
            // With interpolation, subframe 0 takes 21846/32768 (about 2/3) of this frame's
            // predictor and 1/3 of the last one, and subframe 1 takes the reverse, rounded by
            // 16384.
            filters_[0][i] = static_cast<std::int16_t>((current_[i] * 21846 + previous_[i] * 10923 + 16384) >> 15);
            filters_[1][i] = static_cast<std::int16_t>((current_[i] * 10923 + previous_[i] * 21846 + 16384) >> 15);
        } else {
            filters_[0][i] = filters_[1][i] = static_cast<std::int16_t>(previous_[i]);
        }
        filters_[2][i] = filters_[3][i] = current_[i];
    }
}

// Must run after the frame's last subframe, because the next StartFrame blends with previous_.
void Synthesis::EndFrame() { std::copy(current_.begin(), current_.end(), previous_.begin()); }

void Synthesis::PitchVector(int code, int lagBase, Subframe& out) const {
    // Code 127 would otherwise read as step 5 with tap pair 2.
    if (code == kNoPitch) {
        out.fill(0);
        return;
    }
    // The history as 16-bit values, continued by the contribution itself
    // when the lag is shorter than a subframe.
    std::array<std::int16_t, kHistory + kSubframeSamples> line{};
    for (int i = 0; i < kHistory; ++i) line[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(history_[static_cast<std::size_t>(i)]);
    // For example, code 60 with lagBase 40 gives step 2 and tap pair 10, so the lag is 2 + 40 + 18
    // = 60. The clamp keeps reads inside the line.
    const int lag = std::clamp(code / kTapPairs + lagBase + kMinLag, 0, kHistory - 1);
    const auto& taps = kPitchTaps[static_cast<std::size_t>(code % kTapPairs)];
    const std::size_t from = static_cast<std::size_t>(kHistory - 1 - lag);
    for (std::size_t i = 0; i < kSubframeSamples; ++i) {
        // Output i sits at line index kHistory + i, so from + i is lag + 1 back and from + i + 1
        // is lag back, matching the tap order. The Q14 product is rounded by 0x2000.
        const int v = (line[from + i] * taps[0] + line[from + i + 1] * taps[1] + 0x2000) >> 14;
        out[i] = Wrap16(v);
        // Written back so that a lag shorter than the subframe repeats the contribution's own
        // earlier samples.
        line[kHistory + i] = out[i];
    }
}

void Synthesis::Pulses(const Frame& frame, std::size_t q, Subframe& out) {
    out.fill(0);
    std::array<std::int16_t, kPulses> amplitude{};
    for (std::size_t k = 0; k < kPulses; ++k) {
        // Pulse k's code sits at bits 2·(6 - k), so the first pulse is in bits 12-13.
        const int code = (frame.pulseSigns[q] >> (2 * (kPulses - 1 - k))) & 3;
        amplitude[k] = static_cast<std::int16_t>(PulseAmplitude(frame.pulseScale[q] & 15, code));
    }
    std::array<int, 4> at{};
    std::size_t next = 0;
    const std::uint32_t codes[2] = {(frame.pulsePositions[q] >> 15) & 0xFFFu, frame.pulsePositions[q] & 0x7FFFu};
    for (std::size_t half = 0; half < 2; ++half) {
        const std::size_t count = half == 0 ? kFirstHalfPulses : kPulses - kFirstHalfPulses;
        const std::size_t placed = PositionsFromCode(codes[half], count, at);
        // Amplitudes are handed out in placement order across both halves. If the first half
        // places only two pulses, the second half takes amplitudes 2 to 5.
        for (std::size_t k = 0; k < placed; ++k) out[half * kHalf + static_cast<std::size_t>(at[k])] = amplitude[next++];
    }
}

void Synthesis::RunSubframe(const Frame& frame, std::size_t q, Subframe& speech, Subframe& heard) {
    Subframe pitch;
    // Built before the history shifts below, since its lag counts back from the end of the
    // previous subframe.
    PitchVector(frame.pitch[q] & 127, frame.lagBase[q / 2], pitch);
    Pulses(frame, q, speech);
    std::copy(history_.begin() + kSubframeSamples, history_.end(), history_.begin());
    for (std::size_t i = 0; i < kSubframeSamples; ++i) {
        // The history keeps the pitch part at 7/8, so a pitch sample of 800 adds 700. The
        // excitation in speech keeps the full sum, wrapped to 16 bits.
        history_[kHistory - kSubframeSamples + i] = speech[i] + pitch[i] - (pitch[i] >> 3);
        speech[i] = Wrap16(speech[i] + pitch[i]);
    }
    const Predictor& a = filters_[q];
    for (std::size_t i = 0; i < kSubframeSamples; ++i) {
        // Q12 prediction from past outputs, rounded by 0x800.
        const std::int32_t predicted = Wrap(Dot(speechMemory_, a) + 0x800) >> 12;
        speech[i] = Clip(Wrap(std::int64_t{speech[i]} + predicted));
        Push(speechMemory_, speech[i]);
    }
    // speech leaves holding the synthesis before postfiltering; heard holds it after.
    heard = speech;
    Postfilter(q, heard);
}

void Synthesis::Postfilter(std::size_t q, Subframe& samples) {
    const Predictor& a = filters_[q];
    std::array<int, kOrder> zeros{}, poles{};
    for (std::size_t k = 0; k < kOrder; ++k) {
        zeros[k] = (kPostZeros[k] * a[k]) >> 15;
        poles[k] = (kPostPoles[k] * a[k]) >> 15;
    }
    for (auto& s : samples) {
        // The sum covers past inputs only, since the sample is pushed after it.
        const std::int32_t sum = Wrap(Dot(zeroMemory_, zeros));
        Push(zeroMemory_, s);
        s = Wrap16(s + (Wrap(-std::int64_t{sum}) >> 12));
    }
    // Three quarters of the first reflection coefficient: 16000 gives 12000.
    const int tilt = firstReflection_ - (firstReflection_ >> 2);
    for (auto& s : samples) {
        std::int32_t sum = Wrap(std::int64_t{s} * 4096 + Dot(poleMemory_, poles));
        Push(poleMemory_, Clip(Wrap(std::int64_t{sum} + 0x800) >> 12));
        // After the push, poleMemory_[1] is the pole filter's previous output, which the tilt term
        // weighs.
        sum = Wrap(std::int64_t{(poleMemory_[1] * tilt) >> 4} + sum);
        // Scales by 7/8 before the final Q12 rounding and clip.
        sum = sum - (sum >> 3);
        s = Clip(Wrap(std::int64_t{sum} + 0x800) >> 12);
    }
}

void Synthesis::DecodeFrame(const Frame& frame, std::span<std::int16_t, kFrameSamples> out) {
    StartFrame(frame);
    Subframe speech, heard;
    for (std::size_t q = 0; q < kSubframes; ++q) {
        RunSubframe(frame, q, speech, heard);
        std::copy(heard.begin(), heard.end(), out.begin() + static_cast<std::ptrdiff_t>(q * kSubframeSamples));
    }
    EndFrame();
}

}  // namespace murmex::acm::truespeech
