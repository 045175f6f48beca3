// Whole sounds between formats through the audio compression manager, the
// way the library's callers expect: the driver is chosen by a format tag,
// the target's record comes from that driver's own format table, and the
// result goes either into the caller's buffer (16 when it does not fit,
// never a shortened sound) or into a buffer as long as the result.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "AcmConverter.h"
#include "WaveFormat.h"

namespace murmex::legacy {

// Where a conversion puts what it produces.
class ConversionOutput {
public:
    // A buffer of its own, as long as the result.
    ConversionOutput() = default;
    // The caller's buffer; a longer result is refused, not cut.
    explicit ConversionOutput(std::span<std::uint8_t> buffer) : caller_(buffer), fixed_(true) {}

    // Room for at most `most` bytes: the caller's buffer when that is enough.
    std::span<std::uint8_t> Room(std::uint32_t most);
    // Takes the `produced` bytes written into Room; false when they do not
    // fit the caller's buffer.
    bool Keep(std::uint32_t produced);
    std::span<const std::uint8_t> Bytes() const;

private:
    std::span<std::uint8_t> caller_;
    bool fixed_ = false;
    bool inCaller_ = false;
    SoundBuffer own_;
    std::uint32_t length_ = 0;
};

// The driver look-ups: the first driver offering a format of the tag (0:
// none); a driver's largest record (at least 18; 0 when it cannot be
// opened); its first format of a tag.
std::uint32_t FindDriverFor(std::uint16_t tag);
std::uint32_t DriverFormatSize(std::uint32_t driver);
bool FirstDriverFormat(std::uint32_t driver, std::uint16_t tag, WaveFormat& format);

// A conversion's target record and the room the caller keeps for it (the
// driver's largest record), for writing it back.
struct ConvertedRecord {
    WaveFormat format;
    std::uint32_t room = 0;
};

// PCM (or a format the target's driver reads) into the first format of
// targetTag the driver of that tag offers.
std::uint16_t ConvertToCompressed(const WaveFormat& source, std::span<const std::uint8_t> data,
                                  std::uint16_t targetTag, ConvertedRecord& target, ConversionOutput& output);
// A compressed sound into its driver's first format of targetTag (PCM, at
// the source's rate).
std::uint16_t ConvertToPcm(const WaveFormat& source, std::span<const std::uint8_t> data, std::uint16_t targetTag,
                           ConvertedRecord& target, ConversionOutput& output);
// PCM into the PCM shape (channels, rate, bytes per second, alignment and
// width) the caller's record gives; its tag chooses the driver.
std::uint16_t ConvertPcmShape(const WaveFormat& source, std::span<const std::uint8_t> data,
                              const WaveFormat& shape, ConvertedRecord& target, ConversionOutput& output);

}  // namespace murmex::legacy
