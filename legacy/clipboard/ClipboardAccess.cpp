/*
 * Routes each clipboard operation to the host's lent callback when that member is set, and to the
 * headless clipboard when it is not. The choice is made per member, so a host may lend some
 * clipboard services and not others. GetWaveImage copies the host's lent block into the caller's
 * vector and then hands the block back through clipboard_free, when the host lends that. Without a
 * format callback, ListFormats falls back on GetWaveImage and reports the single headless wave
 * format.
 */
#include "ClipboardAccess.h"

#include "HeadlessClipboard.h"
#include "Host.h"

namespace murmex::legacy {

namespace {

// This is the one format the fallback list reports, whether or not the wave's bytes could be read.
constexpr std::uint32_t kHeadlessWaveFormat = 1;
constexpr const char* kHeadlessWaveName = "audio/wav";

// Callback for clipboard_formats, where context is the vector ListFormats passed. A null name is
// stored as an empty string, because a std::string cannot be built from null.
void CollectFormat(void* context, std::uint32_t number, const char* name) {
    static_cast<std::vector<ClipboardFormat>*>(context)->push_back({number, name ? name : ""});
}

}  // namespace

bool PutWaveImage(VexWindow owner, std::span<const std::uint8_t> image) {
    const VexHostOps host = CurrentHost();
    if (!host.clipboard_put_wave) return headless::PutWave(image);
    // The host signals success with 0. The size is narrowed to the 32 bits the host's call takes.
    return host.clipboard_put_wave(host.context, owner, image.data(), static_cast<std::uint32_t>(image.size())) == 0;
}

WaveFetch GetWaveImage(VexWindow owner, std::vector<std::uint8_t>& image) {
    const VexHostOps host = CurrentHost();
    if (!host.clipboard_get_wave) return headless::GetWave(image);
    std::uint8_t* lent = nullptr;
    std::uint32_t length = 0;
    // An answer of -1 means the clipboard could not be opened, and any other nonzero answer is
    // read as no wave.
    const std::int32_t answer = host.clipboard_get_wave(host.context, owner, &lent, &length);
    if (answer == -1) return WaveFetch::CannotOpen;
    if (answer != 0) return WaveFetch::NoWave;
    // A program that says there is a wave but hands no bytes has a block we
    // cannot read.
    if (!lent) return WaveFetch::Unreadable;
    // The bytes are copied before the block is handed back, so image owns them. Without
    // clipboard_free, the lent block is left with the host.
    image.assign(lent, lent + length);
    if (host.clipboard_free) host.clipboard_free(host.context, lent);
    return WaveFetch::Wave;
}

std::optional<std::vector<ClipboardFormat>> ListFormats(VexWindow owner) {
    const VexHostOps host = CurrentHost();
    std::vector<ClipboardFormat> formats;
    if (host.clipboard_formats) {
        // A negative answer means the clipboard could not be opened. Otherwise formats holds what
        // the callback collected, in the order the host gave it.
        if (host.clipboard_formats(host.context, owner, CollectFormat, &formats) < 0) return std::nullopt;
        return formats;
    }
    std::vector<std::uint8_t> image;
    switch (GetWaveImage(owner, image)) {
        case WaveFetch::CannotOpen:
            return std::nullopt;
        case WaveFetch::NoWave:
            break;
        case WaveFetch::Wave:
        // Unreadable still means a wave is present, so the format is listed.
        case WaveFetch::Unreadable:
            formats.push_back({kHeadlessWaveFormat, kHeadlessWaveName});
            break;
    }
    return formats;
}

}  // namespace murmex::legacy
