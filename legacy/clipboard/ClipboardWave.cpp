/*
 * Copies a format record and its sample bytes onto the clipboard as one RIFF/WAVE image, and reads
 * such an image back through ReadRiffWave. FetchWave is the reading path shared by
 * ReadWaveFromClipboard and ClipboardWaveLengths. It fetches the image and maps each fetch outcome
 * and parse problem to the small clipboard codes. It leaves the parsed wave pointing into the
 * image, which its caller keeps alive. Writing builds the header with RiffWaveHeader and appends
 * the samples.
 */
#include "ClipboardWave.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "ClipboardAccess.h"
#include "ClipboardTexts.h"
#include "Host.h"
#include "RiffImage.h"
#include "VexResult.h"

namespace murmex::legacy {

namespace {

// kNoWave and kNoBlock share the value 1: the first is used when reading, the second when building
// a copy.
constexpr std::uint16_t kNoWave = 1;
constexpr std::uint16_t kNoBlock = 1;
constexpr std::uint16_t kBlockUnreadable = 2;
constexpr std::uint16_t kNotRiffWave = 3;

// These bytes are counted with the record and the samples when checking that the whole image fits
// a 32-bit size.
constexpr std::size_t kImageOverhead = 28;

// TooShort and Damaged both map to kVexNotWave; only an image that is not RIFF/WAVE gets its own
// code.
std::uint16_t ResultOf(RiffProblem problem) {
    switch (problem) {
        case RiffProblem::None:
            return kVexOk;
        case RiffProblem::NotRiffWave:
            return kNotRiffWave;
        case RiffProblem::TooShort:
        case RiffProblem::Damaged:
            break;
    }
    return kVexNotWave;
}

// The clipboard's wave, parsed; the image keeps the bytes the wave points into.
std::uint16_t FetchWave(VexWindow window, std::vector<std::uint8_t>& image, RiffWave& wave) {
    switch (GetWaveImage(window, image)) {
        case WaveFetch::Wave:
            // Callers stop on any nonzero result, so a clean parse must come back as kVexOk, which
            // is zero.
            return ResultOf(ReadRiffWave(image, wave));
        case WaveFetch::Unreadable:
            ShowMessage(window, kDiagnosticCaption, kSourceBlockUnreadable);
            return kBlockUnreadable;
        case WaveFetch::NoWave:
        case WaveFetch::CannotOpen:
            break;
    }
    // A clipboard that cannot be opened reports the same code as one that holds no wave.
    return kNoWave;
}

}  // namespace

std::uint16_t CopyWaveToClipboard(VexWindow owner, const WAVEFORMATEX* format, const void* data,
                                  std::uint32_t length) {
    // Missing data or a missing format counts as done, and nothing is placed on the clipboard.
    if (!data || !format) return kVexOk;
    // The caller's record is taken at its full length: the fixed part plus the cbSize extra bytes
    // it names.
    const std::size_t recordLength = sizeof(WAVEFORMATEX) + format->cbSize;
    // The block's size is a 32-bit count.
    if (std::uint64_t{length} + recordLength + kImageOverhead > std::numeric_limits<std::uint32_t>::max()) {
        ShowMessage(owner, kCopyCaption, kOutOfMemory);
        return kNoBlock;
    }
    std::vector<std::uint8_t> image;
    try {
        // The header is built for length sample bytes, and those bytes are appended right after
        // it.
        image = RiffWaveHeader({reinterpret_cast<const std::uint8_t*>(format), recordLength}, length);
        const auto* samples = static_cast<const std::uint8_t*>(data);
        image.insert(image.end(), samples, samples + length);
    } catch (const std::bad_alloc&) {
        ShowMessage(owner, kCopyCaption, kOutOfMemory);
        return kNoBlock;
    }
    // A clipboard that cannot be opened keeps what it had; the copy still
    // counts as done, as it always has.
    PutWaveImage(owner, image);
    return kVexOk;
}

std::uint16_t ReadWaveFromClipboard(VexWindow window, WAVEFORMATEX* format, void* data, std::uint32_t* capacity) {
    std::vector<std::uint8_t> image;
    RiffWave wave;
    // image must outlive wave, whose spans point into it.
    if (const std::uint16_t problem = FetchWave(window, image, wave)) return problem;
    // The whole parsed record is copied, extra bytes included, so the caller's buffer must hold
    // that length.
    if (format) std::memcpy(format, wave.format.data(), wave.format.size());
    // A null buffer or a null capacity counts as no room. For example, with data null and
    // *capacity 1000, a 500-byte wave sets *capacity to 500 and returns the too-small code.
    const std::uint32_t room = capacity && data ? *capacity : 0;
    if (wave.data.size() > room) {
        if (capacity) *capacity = static_cast<std::uint32_t>(wave.data.size());
        return kVexOutOfMemory;
    }
    // An empty wave copies nothing, so data may be null in that case.
    if (!wave.data.empty()) std::memcpy(data, wave.data.data(), wave.data.size());
    return kVexOk;
}

std::uint16_t ClipboardWaveLengths(VexWindow window, std::uint32_t* formatLength, std::uint32_t* dataLength) {
    std::vector<std::uint8_t> image;
    RiffWave wave;
    if (const std::uint16_t problem = FetchWave(window, image, wave)) return problem;
    // Either pointer may be null to skip that length.
    if (formatLength) *formatLength = static_cast<std::uint32_t>(wave.format.size());
    if (dataLength) *dataLength = static_cast<std::uint32_t>(wave.data.size());
    return kVexOk;
}

}  // namespace murmex::legacy
