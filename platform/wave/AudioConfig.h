// Which sound device the suite plays and records through, from MURMEX_AUDIO:
//   alsa[:PCM]            ALSA, PCM "default" unless named ("null" needs no card)
//   virtual[:fast][,out=F.wav][,in=F.wav][,tone=HZ][,fail=open|volume][,unplug=N]
//   file:OUT.wav          the same as virtual:fast,out=OUT.wav
// Unset or empty means alsa.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace murmex::wave {

struct AudioConfig {
    enum class Kind { Alsa, Virtual };
    Kind kind = Kind::Alsa;
    std::string pcm = "default";  // ALSA only
    // Virtual device only:
    bool fast = false;          // as fast as it can, advancing the clock by what it plays
    std::string out;            // WAV file that receives what is played
    std::string in;             // WAV file that recordings hear
    std::uint32_t toneHz = 0;   // recordings hear a tone (0: silence unless `in`)
    bool failOpen = false;      // opening fails as if the device were busy
    bool failVolume = false;    // setting the volume fails
    std::optional<std::uint32_t> unplugAfter;  // the device vanishes after this many buffers

    bool operator==(const AudioConfig&) const = default;
};

inline constexpr std::size_t kMaxAudioConfigLength = 4096;

// nullopt with a one-line reason when the text is not a valid setting.
std::optional<AudioConfig> ParseAudioConfig(std::string_view text, std::string& error);

// The setting of this process: MURMEX_AUDIO, read at each call.
std::optional<AudioConfig> AudioConfigFromEnvironment(std::string& error);

}  // namespace murmex::wave
