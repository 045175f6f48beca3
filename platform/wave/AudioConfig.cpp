/*
 * Turns the MURMEX_AUDIO text into an AudioConfig, or into nullopt with a one-line reason.
 * ParseAudioConfig picks the device by prefix. The virtual device's comma-separated options go
 * through ParseVirtual, which applies each one to the same config in turn. A later option
 * therefore overrides an earlier one of the same name.
 */
#include "AudioConfig.h"

#include <charconv>
#include <cstdlib>

namespace murmex::wave {

namespace {

constexpr std::uint32_t kMaxToneHz = 100000;

// Accepts only plain decimal digits that fill the whole text and fit 32 bits: "440" gives 440,
// while "", "44a", "-1" and "4294967296" give nullopt.
std::optional<std::uint32_t> ParseNumber(std::string_view digits) {
    std::uint32_t value = 0;
    const auto* end = digits.data() + digits.size();
    const auto [at, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || at != end) return std::nullopt;
    return value;
}

// One "name=value" (or bare word) of the virtual device's option list.
bool ApplyVirtualOption(std::string_view option, AudioConfig& config, std::string& error) {
    const auto equals = option.find('=');
    const std::string_view name = option.substr(0, equals);
    // A bare word keeps the whole text as its name and an empty value; it is rejected just below.
    const std::string_view value = equals == std::string_view::npos ? std::string_view{} : option.substr(equals + 1);
    auto fail = [&](std::string_view why) {
        error = "MURMEX_AUDIO: " + std::string(why) + " in \"" + std::string(option) + "\"";
        return false;
    };
    if (equals == std::string_view::npos) return fail("option without a value");
    if (value.empty()) return fail("empty value");
    if (name == "out" || name == "in") {
        (name == "out" ? config.out : config.in) = value;
        return true;
    }
    if (name == "tone") {
        const auto hz = ParseNumber(value);
        // Zero, anything above kMaxToneHz and any text that is not a number are refused.
        if (!hz || *hz == 0 || *hz > kMaxToneHz) return fail("tone must be 1 to 100000 Hz");
        config.toneHz = *hz;
        return true;
    }
    if (name == "fail") {
        if (value == "open") config.failOpen = true;
        else if (value == "volume") config.failVolume = true;
        else return fail("fail takes open or volume");
        return true;
    }
    if (name == "unplug") {
        const auto count = ParseNumber(value);
        if (!count) return fail("unplug takes a buffer count");
        // Any count that parses is taken, zero included.
        config.unplugAfter = *count;
        return true;
    }
    return fail("unknown option");
}

std::optional<AudioConfig> ParseVirtual(std::string_view rest, std::string& error) {
    AudioConfig config;
    config.kind = AudioConfig::Kind::Virtual;
    // Only the first five characters are checked: "virtual:fastest" sets fast and then fails
    // because "est" does not start with a comma.
    if (rest.starts_with(":fast")) {
        config.fast = true;
        rest.remove_prefix(5);
    }
    // Every option is preceded by a comma; the text is bounded, so is this walk.
    while (!rest.empty()) {
        if (rest.front() != ',') {
            error = "MURMEX_AUDIO: expected \",option\" after \"virtual\", found \"" + std::string(rest) + "\"";
            return std::nullopt;
        }
        rest.remove_prefix(1);
        const auto comma = rest.find(',');
        // For ",out=a.wav,tone=440" the first pass applies "out=a.wav" and leaves ",tone=440"; a
        // trailing comma leaves an empty option, which fails as having no value.
        if (!ApplyVirtualOption(rest.substr(0, comma), config, error)) return std::nullopt;
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma);
    }
    return config;
}

}  // namespace

std::optional<AudioConfig> ParseAudioConfig(std::string_view text, std::string& error) {
    // The length is checked before anything else, so longer text is never parsed.
    if (text.size() > kMaxAudioConfigLength) {
        error = "MURMEX_AUDIO: longer than 4096 characters";
        return std::nullopt;
    }
    if (text.empty() || text == "alsa") return AudioConfig{};
    // "alsa:" with nothing after it is an error rather than the default PCM.
    if (text.starts_with("alsa:")) {
        AudioConfig config;
        config.pcm = text.substr(5);
        if (config.pcm.empty()) {
            error = "MURMEX_AUDIO: \"alsa:\" needs a PCM name";
            return std::nullopt;
        }
        return config;
    }
    // Anything after "virtual" must start with ":fast" or a comma, so "virtualx" fails in
    // ParseVirtual.
    if (text.starts_with("virtual")) return ParseVirtual(text.substr(7), error);
    if (text.starts_with("file:")) {
        AudioConfig config;
        config.kind = AudioConfig::Kind::Virtual;
        config.fast = true;
        config.out = text.substr(5);
        if (config.out.empty()) {
            error = "MURMEX_AUDIO: \"file:\" needs a WAV file name";
            return std::nullopt;
        }
        return config;
    }
    // Only the first 64 characters of the text are quoted back.
    error = "MURMEX_AUDIO: unknown device \"" + std::string(text.substr(0, 64)) +
            "\" (alsa[:PCM], virtual[:fast][,options] or file:OUT.wav)";
    return std::nullopt;
}

std::optional<AudioConfig> AudioConfigFromEnvironment(std::string& error) {
    const char* text = std::getenv("MURMEX_AUDIO");
    // An unset variable parses like an empty one, giving the ALSA default.
    return ParseAudioConfig(text ? std::string_view(text) : std::string_view{}, error);
}

}  // namespace murmex::wave
