/*
 * Maps each code that has a text to its fixed wording, and copies that wording into a caller's
 * char buffer, cut to fit.
 */
#include "VexResult.h"

#include <algorithm>
#include <cstring>

namespace murmex::legacy {

std::string_view VexResultText(std::uint16_t code) {
    switch (code) {
        case kVexNoMemory: return " Memory Allocation Error. ";
        case kVexNoDriver: return " ACM Driver Not Found. ";
        case kVexNotConverted: return " WAVE Don't Convert. ";
        case kVexUnknownFormat: return " Unknown WAVE Format. ";
        case kVexDriverId: return " ACM Driver ID Error. ";
        case kVexStreamOpen: return " ACM Stream Open Error. ";
        case kVexDriverOpen: return " ACM Driver Open Error. ";
        case kVexFileOpen: return " File Open Error. ";
        case kVexOutOfMemory: return " Out Of Memory. ";
        case kVexNotWave: return " Unknown or not WAVE File. ";
        // 0 and any unnamed value get an empty view, which makes CopyVexResultText leave the
        // buffer alone.
        default: return {};
    }
}

void CopyVexResultText(char* text, std::uint16_t length, std::uint16_t code) {
    const std::string_view wording = VexResultText(code);
    if (!text || length == 0 || wording.empty()) return;
    // One byte is kept for the terminator: a length of 5 copies 4 characters and then the zero.
    const std::size_t copied = std::min<std::size_t>(wording.size(), length - 1u);
    std::memcpy(text, wording.data(), copied);
    text[copied] = '\0';
}

}  // namespace murmex::legacy
