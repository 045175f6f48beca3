/*
 * Reads format records from caller memory by the length they declare, and writes converted records
 * back, clearing the bytes that follow up to the room the caller keeps.
 */
#include "CallerRecord.h"

#include <cstring>
#include <span>

namespace murmex::legacy {

std::optional<WaveFormat> ReadCallerRecord(const WAVEFORMATEX* record) {
    if (!record) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    // Only the fixed part plus the cbSize extra bytes are read, and FromBytes decides whether they
    // form a record.
    return WaveFormat::FromBytes(std::span(bytes, sizeof(WAVEFORMATEX) + record->cbSize));
}

bool DescribesSound(const WaveFormat& format) {
    return format.channels != 0 && format.samplesPerSec != 0 && format.blockAlign != 0;
}

std::optional<WaveFormat> ReadSoundRecord(const WAVEFORMATEX* record) {
    auto format = ReadCallerRecord(record);
    // A record that parses but has zero channels, rate or alignment is dropped as well.
    if (format && !DescribesSound(*format)) format.reset();
    return format;
}

void WriteCallerRecord(WAVEFORMATEX* record, const WaveFormat& format, std::uint32_t room) {
    const std::vector<std::uint8_t> bytes = format.ToBytes();
    auto* out = reinterpret_cast<std::uint8_t*>(record);
    std::memcpy(out, bytes.data(), bytes.size());
    // A room of 50 with a 20-byte record clears the 30 bytes after it, while a room of 0 clears
    // nothing.
    if (room > bytes.size()) std::memset(out + bytes.size(), 0, room - bytes.size());
}

}  // namespace murmex::legacy
