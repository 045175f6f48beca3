// True Speech (format tag 34), the voice format of the older recorders and
// of some card layouts: 8000 Hz mono, frames of 32 bytes for 240 samples.
// Decoding goes through libavcodec's decoder for the format; encoding is our
// own (TrueSpeechEncoder), since no library offers one.
#pragma once

#include <string>

#include "Driver.h"

namespace murmex::acm {

inline constexpr std::uint16_t WAVE_FORMAT_DSPGROUP_TRUESPEECH = 0x0022;

class TrueSpeechDriver final : public Driver {
public:
    TrueSpeechDriver();
    bool CanConvert(const WaveFormat& source, const WaveFormat& destination) const override;
    std::unique_ptr<Converter> Open(const WaveFormat& source, const WaveFormat& destination) const override;

    // The record the format's files carry: 1067 bytes a second, block align
    // 32, 1 bit, and 32 extra bytes (a revision of 1, 240 samples a block,
    // then zeros).
    static WaveFormat Format();
    // A record this driver reads or writes: the fields above; of the extra
    // bytes, at least the revision and the samples a block must be there.
    static bool IsTrueSpeech(const WaveFormat& f);
    // What keeps a tag-34 record from being one this driver reads, in the
    // user's terms; empty when nothing does or the record is of another tag.
    static std::string Mismatch(const WaveFormat& f);
};

}  // namespace murmex::acm
