#include "CompressedPlayback.h"

#include "AcmConverter.h"

namespace murmex::wave {

std::optional<CompressedPlayback> DecodeForPlayback(const WaveFormat& compressed) {
    if (compressed.IsPcm() || compressed.blockAlign == 0 || compressed.channels == 0 || compressed.channels > 2)
        return std::nullopt;
    CompressedPlayback playback;
    playback.pcm = WaveFormat::Pcm(compressed.samplesPerSec, 16, compressed.channels);
    // Some driver must take the record as it stands straight to that PCM.
    acm::StreamHandle trial = 0;
    if (acm::acmStreamOpen(trial, 0, compressed, playback.pcm) != acm::MMSYSERR_NOERROR) return std::nullopt;
    acm::acmStreamClose(trial);
    playback.decode = [compressed, pcm = playback.pcm](std::span<const std::uint8_t> bytes)
        -> std::optional<std::vector<std::uint8_t>> {
        // A block cut by the end of the buffer cannot be decoded; it is left out.
        const std::size_t whole = bytes.size() / compressed.blockAlign * compressed.blockAlign;
        if (whole == 0) return std::vector<std::uint8_t>{};
        const auto decoded = AcmConverter().ConvertToBuffer(compressed, bytes.first(whole), pcm);
        if (!decoded) return std::nullopt;
        return std::vector<std::uint8_t>(decoded->begin(), decoded->end());
    };
    return playback;
}

}  // namespace murmex::wave
