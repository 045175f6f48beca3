#include "TrueSpeechEncoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <type_traits>
#include <vector>

#include "ErasedRun.h"

namespace murmex::acm {

namespace ts = truespeech;

namespace {

using Coefficients = TrueSpeechEncoder::Coefficients;
using FilterMemory = TrueSpeechEncoder::FilterMemory;
using Subframe = std::array<double, ts::kSubframeSamples>;

constexpr std::size_t N = ts::kSubframeSamples;
constexpr std::size_t P = TrueSpeechEncoder::kWeightOrder;
// Weighting W(z) = A(z/g1) / A(z/g2): the noise follows the speech's own
// spectrum band by band (g1 = 1), with the formant peaks only a little
// smoothed, so that no band is left with more noise than speech.
constexpr double kZeroWidening = 1.0;
constexpr double kPoleWidening = 0.2;
constexpr double kQ12 = 4096.0;

template <typename T>
void Push(std::array<T, P>& memory, T value) {
    std::copy_backward(memory.begin(), memory.end() - 1, memory.end());
    memory[0] = value;
}

Coefficients Widened(const Coefficients& a, double g) {
    Coefficients w{};
    double f = g;
    for (std::size_t k = 0; k < P; ++k, f *= g) w[k] = a[k] * f;
    return w;
}

// y = x - sum zeros * past x + sum poles * past y, memory carried on.
double PoleZeroStep(double x, const Coefficients& zeros, const Coefficients& poles, FilterMemory& m) {
    double y = x;
    for (std::size_t k = 0; k < P; ++k) y += poles[k] * m.out[k] - zeros[k] * m.in[k];
    Push(m.in, x);
    Push(m.out, y);
    return y;
}

struct Weighting {
    Coefficients zeros, poles;
    explicit Weighting(const Coefficients& a) : zeros(Widened(a, kZeroWidening)), poles(Widened(a, kPoleWidening)) {}
    double Step(double x, FilterMemory& m) const { return PoleZeroStep(x, zeros, poles, m); }
};

// Predictor by the autocorrelation method: an asymmetric window that peaks
// late in the frame (the last two subframes take this predictor as it is),
// a narrow lag window (30 Hz: wider ones smear a strong harmonic over its
// neighbours) and a floor of white noise. The recursion runs to the
// weighting's order; its first eight reflection coefficients are those of
// the 8th-order predictor the frame carries.
Coefficients AnalysePredictor(std::span<const double> s, std::array<double, P>& reflection) {
    const std::size_t n = s.size();
    const std::size_t rise = n * 3 / 4;
    std::array<double, P + 1> r{};
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double win = i < rise ? 0.54 - 0.46 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(rise))
                                    : std::cos(0.5 * std::numbers::pi * static_cast<double>(i - rise) / static_cast<double>(n - rise));
        w[i] = s[i] * win;
    }
    for (std::size_t k = 0; k <= P; ++k)
        for (std::size_t i = k; i < n; ++i) r[k] += w[i] * w[i - k];
    Coefficients a{};
    reflection.fill(0);
    if (!(r[0] > 1e-3 * static_cast<double>(n))) return a;  // silence: a flat predictor
    r[0] *= 1.0001;
    for (std::size_t k = 1; k <= P; ++k) {
        const double x = 2 * std::numbers::pi * 30.0 * static_cast<double>(k) / 8000.0;
        r[k] *= std::exp(-0.5 * x * x);
    }
    double e = r[0];
    for (std::size_t i = 0; i < P; ++i) {
        double acc = r[i + 1];
        for (std::size_t j = 0; j < i; ++j) acc -= a[j] * r[i - j];
        const double k = std::clamp(acc / e, -0.999, 0.999);
        Coefficients next = a;
        next[i] = k;
        for (std::size_t j = 0; j < i; ++j) next[j] = a[j] - k * a[i - 1 - j];
        a = next;
        reflection[i] = k;
        e *= 1 - k * k;
    }
    return a;
}

// The decoder takes minus the reflection coefficient, Q15.
std::uint8_t NearestCode(std::size_t order, double k) {
    const auto book = ts::ReflectionCodebook(order);
    const double want = -k * 32768.0;
    std::size_t best = 0;
    for (std::size_t i = 1; i < book.size(); ++i)
        if (std::abs(book[i] - want) < std::abs(book[best] - want)) best = i;
    return static_cast<std::uint8_t>(best);
}

// out[n] = sum h[n-m] in[m]: the zero-state response to `in`.
Subframe Filtered(const Subframe& h, std::span<const double> in) {
    Subframe out{};
    for (std::size_t m = 0; m < N; ++m) {
        if (in[m] == 0) continue;
        for (std::size_t n = m; n < N; ++n) out[n] += h[n - m] * in[m];
    }
    return out;
}

double Dot(const Subframe& a, const Subframe& b) {
    double s = 0;
    for (std::size_t i = 0; i < N; ++i) s += a[i] * b[i];
    return s;
}

struct PitchChoice {
    int code = ts::kNoPitch;
    double error = 0;  // against leaving the target as it is
};

// Lags base+18 .. base+23 with each two-tap filter, on the target x through
// the weighted synthesis h. A lag shorter than a subframe repeats the
// history for the search; the exact vector comes from the decoder's model.
PitchChoice SearchPitch(const ts::Synthesis& synthesis, int base, const Subframe& h, const Subframe& x) {
    constexpr int kHistory = ts::kMaxLag + 1;
    PitchChoice best;
    for (int step = 0; step <= 5; ++step) {
        const int lag = std::min(base + ts::kMinLag + step, ts::kMaxLag);
        std::array<double, kHistory + N + 1> line{};
        for (int i = 0; i < kHistory; ++i) line[static_cast<std::size_t>(i)] = synthesis.History(kHistory - i);
        for (std::size_t i = kHistory; i < line.size(); ++i) line[i] = line[i - static_cast<std::size_t>(lag)];
        const std::size_t from = static_cast<std::size_t>(kHistory - 1 - lag);
        const Subframe y0 = Filtered(h, std::span(line).subspan(from, N));
        const Subframe y1 = Filtered(h, std::span(line).subspan(from + 1, N));
        const double c0 = Dot(x, y0), c1 = Dot(x, y1), e00 = Dot(y0, y0), e11 = Dot(y1, y1), e01 = Dot(y0, y1);
        const int pairs = step == 5 ? 2 : ts::kTapPairs;
        for (int p = 0; p < pairs; ++p) {
            const double g0 = ts::kPitchTaps[static_cast<std::size_t>(p)][0] / 16384.0;
            const double g1 = ts::kPitchTaps[static_cast<std::size_t>(p)][1] / 16384.0;
            const double error = -2 * (g0 * c0 + g1 * c1) + g0 * g0 * e00 + 2 * g0 * g1 * e01 + g1 * g1 * e11;
            if (error < best.error) best = {step * ts::kTapPairs + p, error};
        }
    }
    return best;
}

struct PulseChoice {
    std::array<int, ts::kPulses> position{};  // rising
    std::array<int, ts::kPulses> code{};      // 0..3 each
    int scale = 0;
};

// Solves m g = d for a small symmetric positive matrix (Cholesky); false
// when it is not positive.
bool SolveSymmetric(std::array<std::array<double, ts::kPulses>, ts::kPulses> m, std::array<double, ts::kPulses>& g) {
    constexpr std::size_t K = ts::kPulses;
    for (std::size_t i = 0; i < K; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            double s = m[i][j];
            for (std::size_t k = 0; k < j; ++k) s -= m[i][k] * m[j][k];
            if (i == j) {
                if (!(s > 0)) return false;
                m[i][i] = std::sqrt(s);
            } else {
                m[i][j] = s / m[j][j];
            }
        }
    }
    for (std::size_t i = 0; i < K; ++i) {
        for (std::size_t k = 0; k < i; ++k) g[i] -= m[i][k] * g[k];
        g[i] /= m[i][i];
    }
    for (std::size_t i = K; i-- > 0;) {
        for (std::size_t k = i + 1; k < K; ++k) g[i] -= m[k][i] * g[k];
        g[i] /= m[i][i];
    }
    return true;
}

// Seven pulses (three in the first half, four in the second) against the
// target x through h: positions one at a time, each where it takes out the
// most of what is left; amplitudes then fitted together and rounded to the
// scale and signs that leave the least weighted error.
PulseChoice SearchPulses(const Subframe& h, const Subframe& x) {
    constexpr std::size_t K = ts::kPulses;
    Subframe d{};
    for (std::size_t n = 0; n < N; ++n)
        for (std::size_t m = n; m < N; ++m) d[n] += x[m] * h[m - n];
    // phi[i][i+k] = sum of h[t] h[t-k] for t = k .. N-1-i: one running sum
    // per diagonal.
    std::array<std::array<double, N>, N> phi{};
    for (std::size_t k = 0; k < N; ++k) {
        double sum = 0;
        for (std::size_t i = N - k; i-- > 0;) {
            const std::size_t t = N - 1 - i;
            sum += h[t] * h[t - k];
            phi[i][i + k] = phi[i + k][i] = sum;
        }
    }

    std::array<int, K> chosen{};
    std::array<bool, N> used{};
    Subframe left = d;
    std::size_t inFirst = 0;
    for (std::size_t k = 0; k < K; ++k) {
        int best = -1;
        double bestGain = -1;
        for (std::size_t n = 0; n < N; ++n) {
            if (used[n] || phi[n][n] <= 0) continue;
            const bool first = n < ts::kHalf;
            if (first ? inFirst == ts::kFirstHalfPulses : k - inFirst == K - ts::kFirstHalfPulses) continue;
            const double gain = left[n] * left[n] / phi[n][n];
            if (gain > bestGain) bestGain = gain, best = static_cast<int>(n);
        }
        if (best < 0) {  // h is all zero: any free places will do
            for (std::size_t n = 0; n < N && best < 0; ++n) {
                const bool first = n < ts::kHalf;
                if (!used[n] && !(first ? inFirst == ts::kFirstHalfPulses : k - inFirst == K - ts::kFirstHalfPulses)) best = static_cast<int>(n);
            }
        }
        const std::size_t b = static_cast<std::size_t>(best);
        used[b] = true;
        chosen[k] = best;
        if (b < ts::kHalf) ++inFirst;
        if (phi[b][b] > 0) {
            const double g = left[b] / phi[b][b];
            for (std::size_t n = 0; n < N; ++n) left[n] -= g * phi[n][b];
        }
    }
    std::sort(chosen.begin(), chosen.end());

    std::array<std::array<double, K>, K> m{};
    std::array<double, K> g{};
    for (std::size_t i = 0; i < K; ++i) {
        g[i] = d[static_cast<std::size_t>(chosen[i])];
        for (std::size_t j = 0; j < K; ++j) m[i][j] = phi[static_cast<std::size_t>(chosen[i])][static_cast<std::size_t>(chosen[j])];
        m[i][i] *= 1.0001;
    }
    if (!SolveSymmetric(m, g)) g.fill(0);

    PulseChoice best;
    best.position = chosen;
    double bestError = std::numeric_limits<double>::infinity();
    for (int scale = 0; scale < 16; ++scale) {
        std::array<int, K> codes{};
        std::array<double, K> q{};
        for (std::size_t i = 0; i < K; ++i) {
            double nearest = std::numeric_limits<double>::infinity();
            for (int c = 0; c < 4; ++c) {
                const double v = ts::PulseAmplitude(scale, c);
                if (std::abs(v - g[i]) < nearest) nearest = std::abs(v - g[i]), codes[i] = c, q[i] = v;
            }
        }
        double error = 0;
        for (std::size_t i = 0; i < K; ++i) {
            error -= 2 * q[i] * d[static_cast<std::size_t>(chosen[i])];
            for (std::size_t j = 0; j < K; ++j) error += q[i] * q[j] * m[i][j];
        }
        if (error < bestError) bestError = error, best.code = codes, best.scale = scale;
    }
    return best;
}

// The frames one parameter away from `g`: each index, code and scale one
// step up or down, each pulse with another sign or size, the predictor
// blend switched, no pitch instead of a pitch.
std::vector<ts::Frame> Neighbours(ts::Frame g) {
    std::vector<ts::Frame> out;
    const auto step = [&](auto& field, int limit) {
        for (int d : {-1, 1}) {
            const int v = static_cast<int>(field) + d;
            if (v < 0 || v > limit) continue;
            const auto kept = field;
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
            out.push_back(g);
            field = kept;
        }
    };
    for (std::size_t i = 0; i < ts::kOrder; ++i)
        step(g.reflection[i], static_cast<int>(ts::ReflectionCodebook(i).size()) - 1);
    g.interpolate = !g.interpolate;
    out.push_back(g);
    g.interpolate = !g.interpolate;
    for (auto& base : g.lagBase) step(base, ts::kMaxLag - ts::kMinLag);
    for (std::size_t q = 0; q < ts::kSubframes; ++q) {
        step(g.pitch[q], ts::kNoPitch - 1);
        if (g.pitch[q] != ts::kNoPitch) {
            const auto kept = g.pitch[q];
            g.pitch[q] = ts::kNoPitch;
            out.push_back(g);
            g.pitch[q] = kept;
        }
        step(g.pulseScale[q], 15);
        for (std::size_t k = 0; k < ts::kPulses; ++k)
            for (std::uint16_t code = 0; code < 4; ++code) {
                const int shift = static_cast<int>(2 * (ts::kPulses - 1 - k));
                const auto kept = g.pulseSigns[q];
                if (((kept >> shift) & 3u) == code) continue;
                g.pulseSigns[q] = static_cast<std::uint16_t>((kept & ~(3u << shift)) | (code << shift));
                out.push_back(g);
                g.pulseSigns[q] = kept;
            }
    }
    return out;
}

bool KeepsMessagesWhole(const ts::Frame& f) { return EndsBeforeErasedRun(ts::Pack(f)); }

// A frame of next to no sound that packs to no run of 0xFF bytes: a flat
// envelope, no pitch, the smallest pulses at the first places.
ts::Frame QuietFrame() {
    ts::Frame f;
    for (std::size_t i = 0; i < ts::kOrder; ++i) f.reflection[i] = NearestCode(i, 0.0);
    f.pitch.fill(ts::kNoPitch);
    return f;
}

}  // namespace

int TrueSpeechEncoder::OpenLoopLag(std::size_t half) const {
    const std::size_t length = ts::kFrameSamples / 2;
    const std::size_t start = kPitchHistory + half * length;
    int best = ts::kMinLag + 2;
    double bestScore = 0;
    for (int lag = ts::kMinLag; lag <= ts::kMaxLag; ++lag) {
        double c = 0, e = 0;
        for (std::size_t n = start; n < start + length; ++n) {
            const double past = weighted_[n - static_cast<std::size_t>(lag)];
            c += weighted_[n] * past;
            e += past * past;
        }
        if (c <= 0 || e <= 0) continue;
        const double score = c * c / e;
        if (score > bestScore) bestScore = score, best = lag;
    }
    return best;
}

double TrueSpeechEncoder::EncodeSubframe(ts::Frame& frame, std::size_t q, std::span<const double> speech,
                                       const Coefficients& weightingPredictor) {
    const Weighting weighting(weightingPredictor);
    Coefficients synthesis{};
    const ts::Predictor& quantised = synthesis_.SubframePredictor(q);
    for (std::size_t k = 0; k < ts::kOrder; ++k) synthesis[k] = quantised[k] / kQ12;

    // h: an impulse through the decoder's predictor and the weighting.
    Subframe h{};
    {
        FilterMemory through{}, weighted{};
        const Coefficients none{};
        for (std::size_t n = 0; n < N; ++n) {
            const double y = PoleZeroStep(n == 0 ? 1.0 : 0.0, none, synthesis, through);
            h[n] = weighting.Step(y, weighted);
        }
    }
    // x: the weighted error left if this subframe's excitation were zero.
    Subframe x{};
    {
        FilterMemory ringing{};
        for (std::size_t k = 0; k < ts::kOrder; ++k) ringing.out[k] = synthesis_.SpeechMemory(static_cast<int>(k + 1));
        FilterMemory error = errorWeighting_;
        const Coefficients none{};
        for (std::size_t n = 0; n < N; ++n) {
            const double zeroInput = PoleZeroStep(0.0, none, synthesis, ringing);
            x[n] = weighting.Step(speech[n] - zeroInput, error);
        }
    }

    const PitchChoice pitch = SearchPitch(synthesis_, frame.lagBase[q / 2], h, x);
    frame.pitch[q] = static_cast<std::uint8_t>(pitch.code);
    ts::Subframe exact;
    synthesis_.PitchVector(pitch.code, frame.lagBase[q / 2], exact);
    std::array<double, N> contribution{};
    std::copy(exact.begin(), exact.end(), contribution.begin());
    const Subframe filtered = Filtered(h, contribution);
    Subframe rest{};
    for (std::size_t n = 0; n < N; ++n) rest[n] = x[n] - filtered[n];

    const PulseChoice pulses = SearchPulses(h, rest);
    frame.pulseScale[q] = static_cast<std::uint8_t>(pulses.scale);
    std::uint16_t signs = 0;
    for (std::size_t k = 0; k < ts::kPulses; ++k)
        signs = static_cast<std::uint16_t>(signs | pulses.code[k] << (2 * (ts::kPulses - 1 - k)));
    frame.pulseSigns[q] = signs;
    std::array<int, 4> second{};
    for (std::size_t k = ts::kFirstHalfPulses; k < ts::kPulses; ++k)
        second[k - ts::kFirstHalfPulses] = pulses.position[k] - static_cast<int>(ts::kHalf);
    frame.pulsePositions[q] = ts::PositionsCode(std::span(pulses.position).first<ts::kFirstHalfPulses>()) << 15 |
                              ts::PositionsCode(second);

    ts::Subframe decoded, heard;
    synthesis_.RunSubframe(frame, q, decoded, heard);
    double error = 0;
    for (std::size_t n = 0; n < N; ++n) {
        const double e = weighting.Step(speech[n] - decoded[n], errorWeighting_);
        error += e * e;
    }
    return error;
}

double TrueSpeechEncoder::RunFrame(const ts::Frame& frame, std::span<const double> speech,
                                   const SubframeWeighting& weighting) {
    synthesis_.StartFrame(frame);
    double error = 0;
    for (std::size_t q = 0; q < ts::kSubframes; ++q) {
        const Weighting wq(weighting[q]);
        ts::Subframe decoded, heard;
        synthesis_.RunSubframe(frame, q, decoded, heard);
        for (std::size_t n = 0; n < N; ++n) {
            const double e = wq.Step(speech[q * N + n] - decoded[n], errorWeighting_);
            error += e * e;
        }
    }
    return error;
}

void TrueSpeechEncoder::KeepMessagesWhole(ts::Frame& frame, const ts::Synthesis& before, const FilterMemory& errorBefore,
                                          std::span<const double> speech, const SubframeWeighting& weighting) {
    // The run of 0xFF lies in a few fields, so a change of one parameter
    // almost always breaks it: the neighbour with the smallest weighted
    // error that packs whole is taken. Should none, the search goes on from
    // the closest neighbour for a few rounds, then settles for a quiet frame.
    constexpr int kRounds = 4;
    ts::Frame from = frame;
    std::optional<ts::Frame> whole;
    for (int round = 0; round < kRounds && !whole; ++round) {
        double wholeError = std::numeric_limits<double>::infinity();
        double closestError = wholeError;
        ts::Frame closest = from;
        for (const ts::Frame& candidate : Neighbours(from)) {
            synthesis_ = before;
            errorWeighting_ = errorBefore;
            const double error = RunFrame(candidate, speech, weighting);
            if (error < wholeError && KeepsMessagesWhole(candidate)) {
                wholeError = error;
                whole = candidate;
            }
            if (error < closestError) {
                closestError = error;
                closest = candidate;
            }
        }
        from = closest;
    }
    frame = whole.value_or(QuietFrame());
    synthesis_ = before;
    errorWeighting_ = errorBefore;
    RunFrame(frame, speech, weighting);
}

std::array<std::uint8_t, ts::kFrameBytes> TrueSpeechEncoder::Encode(std::span<const std::int16_t, ts::kFrameSamples> pcm) {
    // A gentle high pass keeps DC and hum out of the predictor.
    std::array<double, ts::kFrameSamples> s{};
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double in = pcm[n];
        highPassOut_ = in - highPassIn_ + 0.985 * highPassOut_;
        highPassIn_ = in;
        s[n] = highPassOut_;
    }

    ts::Frame frame;
    std::array<double, P> reflection{};
    const Coefficients current = AnalysePredictor(s, reflection);
    for (std::size_t i = 0; i < ts::kOrder; ++i) frame.reflection[i] = NearestCode(i, reflection[i]);

    // The weighting per subframe, blended as the decoder blends its predictor.
    std::array<Coefficients, ts::kSubframes> weighting{};
    for (std::size_t q = 0; q < ts::kSubframes; ++q) {
        const double w = q == 0 ? 2.0 / 3 : (q == 1 ? 1.0 / 3 : 0.0);
        for (std::size_t k = 0; k < P; ++k) weighting[q][k] = (1 - w) * current[k] + w * previous_[k];
    }
    std::copy(weighted_.begin() + ts::kFrameSamples, weighted_.end(), weighted_.begin());
    for (std::size_t q = 0; q < ts::kSubframes; ++q) {
        const Weighting wq(weighting[q]);
        for (std::size_t n = 0; n < N; ++n)
            weighted_[kPitchHistory + q * N + n] = wq.Step(s[q * N + n], speechWeighting_);
    }
    for (std::size_t half = 0; half < 2; ++half) {
        const int lag = OpenLoopLag(half);
        frame.lagBase[half] = static_cast<std::uint8_t>(std::clamp(lag - ts::kMinLag - 2, 0, ts::kMaxLag - ts::kMinLag));
    }

    // Blending the predictors helps most frames, but not those where the
    // sound changes at the frame's start: both are tried, the one with
    // the smaller weighted error kept.
    const ts::Synthesis before = synthesis_;
    const FilterMemory errorBefore = errorWeighting_;
    const auto tryFrame = [&](bool interpolate) {
        synthesis_ = before;
        errorWeighting_ = errorBefore;
        frame.interpolate = interpolate;
        synthesis_.StartFrame(frame);
        double error = 0;
        for (std::size_t q = 0; q < ts::kSubframes; ++q)
            error += EncodeSubframe(frame, q, std::span(s).subspan(q * N, N), weighting[q]);
        return error;
    };
    const double blendedError = tryFrame(true);
    const ts::Frame blended = frame;
    const ts::Synthesis blendedSynthesis = synthesis_;
    const FilterMemory blendedWeighting = errorWeighting_;
    if (tryFrame(false) >= blendedError) {
        frame = blended;
        synthesis_ = blendedSynthesis;
        errorWeighting_ = blendedWeighting;
    }
    if (!KeepsMessagesWhole(frame)) KeepMessagesWhole(frame, before, errorBefore, s, weighting);
    synthesis_.EndFrame();
    previous_ = current;
    return ts::Pack(frame);
}

}  // namespace murmex::acm
