#include "WaveErrorBoxes.h"

#include "WaveApi.h"
// The C header after the device's (its macros share the device's names).
#include "Host.h"

namespace murmex::legacy {

namespace {

using TextOf = murmex::wave::MmResult (*)(murmex::wave::MmResult, char*, std::uint32_t);

std::uint32_t ShowFailure(std::uint32_t result, TextOf textOf, const char* caption) {
    char text[murmex::wave::MAXERRORLENGTH] = {};
    textOf(result, text, sizeof text);
    ShowMessage(nullptr, caption, text);
    return result;
}

}  // namespace

std::uint32_t ShowPlayFailure(std::uint32_t result) {
    return ShowFailure(result, murmex::wave::waveOutGetErrorText, "WAVE Play Error");
}

std::uint32_t ShowRecordFailure(std::uint32_t result) {
    return ShowFailure(result, murmex::wave::waveInGetErrorText, "WAVE In Error.");
}

}  // namespace murmex::legacy
