// The MURMEX_AUDIO setting, which comes from the environment.
#include <cstdint>
#include <string>
#include <string_view>

#include "AudioConfig.h"
#include "FuzzSupport.h"

namespace {

// Each text is written as it stands, with no terminator, as setting0 to setting4.
void WriteSeeds(const std::string& folder) {
    const char* seeds[] = {"alsa", "alsa:plughw:0,0", "virtual:fast,out=o.wav,in=i.wav,tone=440,fail=open,unplug=3",
                           "file:x.wav", "virtual,fail=volume"};
    int n = 0;
    for (const std::string_view seed : seeds)
        murmex::fuzz::WriteSeed(folder, "setting" + std::to_string(n++), {seed.begin(), seed.end()});
}

}  // namespace

// Returns 0 to go on fuzzing; in seed mode it exits instead.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(WriteSeeds); }

// The fuzz bytes are the setting text as they stand, with no terminating nul; any input is
// accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto config = murmex::wave::ParseAudioConfig(text, error);
    // Exactly one of a setting and a reason.
    if (config.has_value() == !error.empty()) __builtin_trap();
    return 0;
}
