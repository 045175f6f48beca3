/*
 * Moves a Frame's parameters into the 32-byte bitstream and back, and holds the format's fixed
 * tables. Pack and Unpack walk the fields in one shared order through a bit writer and a bit
 * reader, so a change to either must be mirrored in the other. The field widths sum to 256 bits,
 * exactly the eight words. Pulse positions travel as combination numbers: PositionsCode builds
 * them and PositionsFromCode walks them back.
 */
#include "TrueSpeechFrame.h"

namespace murmex::acm::truespeech {

namespace {

// The frame is eight 32-bit little-endian words whose bits are taken from
// the most significant one down; the fields run on from word to word.
class BitWriter {
public:
    // Writes the low `bits` bits of value, most significant first; higher bits of value are
    // dropped rather than spilling into the next field. words_ starts zeroed and only set bits are
    // ORed in, so each writer packs one frame.
    void Put(std::uint32_t value, int bits) {
        for (int b = bits - 1; b >= 0; --b, ++at_) {
            if ((value >> b) & 1u) words_[at_ / 32] |= 0x80000000u >> (at_ % 32);
        }
    }
    // Word w lands in bytes 4w to 4w+3, low byte first, so the first bit written is the top bit of
    // byte 3.
    std::array<std::uint8_t, kFrameBytes> Bytes() const {
        std::array<std::uint8_t, kFrameBytes> out{};
        for (std::size_t w = 0; w < words_.size(); ++w)
            for (std::size_t b = 0; b < 4; ++b) out[4 * w + b] = static_cast<std::uint8_t>(words_[w] >> (8 * b));
        return out;
    }

private:
    std::array<std::uint32_t, kFrameBytes / 4> words_{};
    std::size_t at_ = 0;
};

class BitReader {
public:
    // Reassembles the little-endian words so that Get meets the bits in the order Put wrote them.
    explicit BitReader(std::span<const std::uint8_t, kFrameBytes> bytes) {
        for (std::size_t w = 0; w < words_.size(); ++w)
            for (std::size_t b = 0; b < 4; ++b) words_[w] |= std::uint32_t{bytes[4 * w + b]} << (8 * b);
    }
    // Returns the next `bits` bits with the first one most significant; callers keep the total
    // within the frame's 256 bits.
    std::uint32_t Get(int bits) {
        std::uint32_t value = 0;
        for (int b = 0; b < bits; ++b, ++at_) value = (value << 1) | ((words_[at_ / 32] >> (31 - at_ % 32)) & 1u);
        return value;
    }

private:
    std::array<std::uint32_t, kFrameBytes / 4> words_{};
    std::size_t at_ = 0;
};

// Widths of the reflection indices, matching the codebook sizes 32, 32, 16, 16, 16, 8, 8, 8.
constexpr int kReflectionBits[kOrder] = {5, 5, 4, 4, 4, 3, 3, 3};
// 14 sign bits are 7 pulses at 2 bits each. The 27 position bits are a 12-bit code for the 3
// first-half pulses (C(30,3) = 4060 fits in 4096) and a 15-bit code for the 4 second-half pulses
// (C(30,4) = 27405 fits in 32768).
constexpr int kSignBits = 14;
constexpr int kPositionBits = 27;

// Binomial coefficient, small arguments only.
std::uint32_t Choose(int n, int k) {
    if (k < 0 || n < k) return 0;
    std::uint32_t r = 1;
    // Multiplying before dividing keeps every step exact, because after step i, r is C(n-k+i, i).
    // For example, Choose(29, 2) goes to 28, then to 28·29/2 = 406.
    for (int i = 1; i <= k; ++i) r = r * static_cast<std::uint32_t>(n - k + i) / static_cast<std::uint32_t>(i);
    return r;
}

// Configurations left when the next of `remaining` pulses goes to position i.
std::uint32_t Ways(int i, std::size_t remaining) {
    // A pulse at i leaves remaining-1 pulses for the 29 - i positions after it, so Ways(0, 3) =
    // C(29, 2) = 406.
    return Choose(static_cast<int>(kHalf) - 1 - i, static_cast<int>(remaining) - 1);
}

constexpr std::int16_t kCb0[32] = {
    -32192, -31900, -31538, -31139, -30715, -30242, -29737, -29196, -28591, -27934, -27170, -26353,
    -25471, -24455, -23220, -21806, -20086, -18166, -16092, -13876, -11463, -8749,  -5674,  -1901,
    2415,   6858,   10732,  14367,  17913,  21610,  25539,  29621};
constexpr std::int16_t kCb1[32] = {
    -24731, -19093, -14973, -11407, -8168, -5196, -2532, -167,  2139,  4358,  6482,  8522,  10441, 12280, 14054, 15762,
    17375,  18875,  20294,  21607,  22832, 23971, 25068, 26105, 27092, 27994, 28830, 29613, 30315, 30960, 31578, 32165};
constexpr std::int16_t kCb2[16] = {-26888, -23628, -20667, -17837, -15183, -12596, -10129, -7650,
                                   -5133,  -2496,  247,    3104,   6273,   9882,   14187,  19808};
constexpr std::int16_t kCb3[16] = {-14764, -8462, -4182, -620,  2410,  5183,  7803,  10284,
                                   12662,  14985, 17311, 19618, 21887, 24144, 26392, 28557};
constexpr std::int16_t kCb4[16] = {-21529, -17496, -14308, -11482, -8946, -6700, -4574, -2536,
                                   -472,   1615,   3767,   6072,   8618,  11659, 15266, 19961};
constexpr std::int16_t kCb5[8] = {-10981, -3794, 1070, 5063, 8800, 12571, 16606, 21381};
constexpr std::int16_t kCb6[8] = {-19120, -14299, -9856, -5737, -1917, 1874, 6161, 11800};
constexpr std::int16_t kCb7[8] = {-12560, -6919, -2373, 1606, 5365, 9215, 13679, 19085};

}  // namespace

std::span<const std::int16_t> ReflectionCodebook(std::size_t order) {
    // order must be below kOrder, since it indexes this array directly.
    static const std::span<const std::int16_t> books[kOrder] = {kCb0, kCb1, kCb2, kCb3, kCb4, kCb5, kCb6, kCb7};
    return books[order];
}

// 25 pairs, picked by the pitch code modulo kTapPairs.
const std::array<std::array<std::int16_t, 2>, kTapPairs> kPitchTaps = {{
    {-4817, 21049}, {21745, -6999}, {9760, -4546},  {2518, 11328},  {-4171, 11232},
    {16353, 13113}, {17455, -6402}, {17496, -1569}, {-3535, 17371}, {15792, -2299},
    {20347, -261},  {9901, 3292},   {13250, 1849},  {4798, 17314},  {7135, 7998},
    {529, 1942},    {10987, 5695},  {1293, 14904},  {3358, 3448},   {5391, 13126},
    {14500, 2941},  {11613, 8159},  {6583, 10274},  {3481, 7954},   {6476, 3302},
}};

// Indexed by the 4-bit scale code, so every one of its 16 values has an entry.
const std::array<std::int16_t, 16> kPulseMagnitudes = {2,   4,   6,   10,  16,  25,   40,   64,
                                                       101, 161, 256, 406, 645, 1024, 1625, 2580};

const std::array<std::int16_t, kOrder> kBandwidthExpansion = {32571, 32376, 32182, 31989, 31797, 31606, 31416, 31228};
const std::array<std::int16_t, kOrder> kPostZeros = {18022, 9912, 5452, 2998, 1649, 907, 499, 274};
const std::array<std::int16_t, kOrder> kPostPoles = {24576, 18432, 13824, 10368, 7776, 5832, 4374, 3281};

std::array<std::uint8_t, kFrameBytes> Pack(const Frame& f) {
    BitWriter w;
    // Reflection indices go highest order first. Their 31 bits plus the interpolate flag fill word
    // 0.
    for (std::size_t i = kOrder; i-- > 0;) w.Put(f.reflection[i], kReflectionBits[i]);
    w.Put(f.interpolate ? 1 : 0, 1);
    // lagBase[0] is split. Its high nibble goes here, and its low four bits go one per subframe
    // word below, with bit q in subframe q.
    w.Put(f.lagBase[0] >> 4, 4);
    // Pitch codes start with subframe 3. Together with the nibble above they fill word 1 (4 + 4·7
    // = 32).
    for (std::size_t q = kSubframes; q-- > 0;) w.Put(f.pitch[q], 7);
    // lagBase[1] travels as two nibbles, low nibble first. Each nibble heads a word with two
    // subframes' 14-bit signs (4 + 14 + 14 = 32), odd subframe first.
    w.Put(f.lagBase[1] & 15u, 4);
    w.Put(f.pulseSigns[1], kSignBits);
    w.Put(f.pulseSigns[0], kSignBits);
    w.Put(f.lagBase[1] >> 4, 4);
    w.Put(f.pulseSigns[3], kSignBits);
    w.Put(f.pulseSigns[2], kSignBits);
    // Each of the last four words is one subframe: a lagBase[0] bit, 27 position bits and the
    // 4-bit scale.
    for (std::size_t q = 0; q < kSubframes; ++q) {
        w.Put((f.lagBase[0] >> q) & 1u, 1);
        w.Put(f.pulsePositions[q], kPositionBits);
        w.Put(f.pulseScale[q], 4);
    }
    return w.Bytes();
}

// Reads the fields in exactly Pack's order. The lagBase values build up in 32-bit accumulators and
// are narrowed only once all their bits are in.
Frame Unpack(std::span<const std::uint8_t, kFrameBytes> bytes) {
    BitReader r(bytes);
    Frame f;
    for (std::size_t i = kOrder; i-- > 0;) f.reflection[i] = static_cast<std::uint8_t>(r.Get(kReflectionBits[i]));
    f.interpolate = r.Get(1) != 0;
    std::uint32_t base0 = r.Get(4) << 4;
    for (std::size_t q = kSubframes; q-- > 0;) f.pitch[q] = static_cast<std::uint8_t>(r.Get(7));
    std::uint32_t base1 = r.Get(4);
    f.pulseSigns[1] = static_cast<std::uint16_t>(r.Get(kSignBits));
    f.pulseSigns[0] = static_cast<std::uint16_t>(r.Get(kSignBits));
    base1 |= r.Get(4) << 4;
    f.pulseSigns[3] = static_cast<std::uint16_t>(r.Get(kSignBits));
    f.pulseSigns[2] = static_cast<std::uint16_t>(r.Get(kSignBits));
    for (std::size_t q = 0; q < kSubframes; ++q) {
        // Bit q of lagBase[0] comes from subframe q's word, undoing Pack's spread.
        base0 |= r.Get(1) << q;
        f.pulsePositions[q] = r.Get(kPositionBits);
        f.pulseScale[q] = static_cast<std::uint8_t>(r.Get(4));
    }
    f.lagBase = {static_cast<std::uint8_t>(base0), static_cast<std::uint8_t>(base1)};
    return f;
}

// positions must rise strictly, each within 0..29; the code is the combination's rank in the order
// PositionsFromCode walks.
std::uint32_t PositionsCode(std::span<const int> positions) {
    std::uint32_t code = 0;
    int i = 0;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const std::size_t remaining = positions.size() - k;
        // Each position skipped before pulse k adds every combination that would put that pulse
        // there. For example, {1, 2, 3} skips 0 once and adds Ways(0, 3) = 406, then adds nothing
        // more, so its code is 406, while {0, 1, 2} gives 0.
        for (; i < positions[k]; ++i) code += Ways(i, remaining);
        // Steps past the chosen position so the next pulse is counted from after it.
        ++i;
    }
    return code;
}

std::size_t PositionsFromCode(std::uint32_t code, std::size_t count, std::span<int> positions) {
    std::size_t placed = 0;
    // A code at least Ways passes the position and pays for it; otherwise a pulse sits there. Code
    // 406 with count 3 pays 406 at position 0, then places pulses at 1, 2 and 3. A code that is
    // too large runs out of the 30 positions with fewer placed. positions needs room for count
    // entries.
    for (int i = 0; i < static_cast<int>(kHalf) && placed < count; ++i) {
        const std::uint32_t ways = Ways(i, count - placed);
        if (code >= ways) {
            code -= ways;
        } else {
            positions[placed++] = i;
        }
    }
    return placed;
}

}  // namespace murmex::acm::truespeech
