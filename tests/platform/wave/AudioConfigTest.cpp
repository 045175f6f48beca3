/*
 * Checks ParseAudioConfig on the texts that choose and tune an audio device. Accepted texts are
 * compared whole against configs that the two helpers build from a default AudioConfig. Refused
 * texts must fail with an error that starts with "MURMEX_AUDIO: " and contains the listed reason.
 */
#include <gtest/gtest.h>

#include "AudioConfig.h"

namespace murmex::wave {
namespace {

// Builds a virtual device, fast if asked, with every other field left at its default.
AudioConfig Virtual(bool fast = false) {
    AudioConfig c;
    c.kind = AudioConfig::Kind::Virtual;
    c.fast = fast;
    return c;
}

// Sets only the PCM name, and kind stays at its default, which is also what "" and "alsa" parse
// to.
AudioConfig Alsa(const char* pcm) {
    AudioConfig c;
    c.pcm = pcm;
    return c;
}

TEST(AudioConfig, ReadsEveryForm) {
    AudioConfig everything = Virtual(true);
    everything.out = "/tmp/o.wav";
    everything.in = "in.wav";
    everything.toneHz = 440;
    // "fail=open,fail=volume" must set both flags, so fail may be repeated and each use adds one.
    everything.failOpen = everything.failVolume = true;
    everything.unplugAfter = 0;
    AudioConfig file = Virtual(true);
    file.out = "a,b.wav";  // everything after "file:" is the name
    AudioConfig unplug = Virtual();
    unplug.unplugAfter = 7;
    const struct {
        const char* text;
        AudioConfig config;
    } cases[] = {
        {"", AudioConfig{}},
        {"alsa", AudioConfig{}},
        {"alsa:null", Alsa("null")},
        {"alsa:plughw:1,0", Alsa("plughw:1,0")},
        {"virtual", Virtual()},
        {"virtual:fast", Virtual(true)},
        {"virtual:fast,out=/tmp/o.wav,in=in.wav,tone=440,fail=open,fail=volume,unplug=0", everything},
        {"virtual,unplug=7", unplug},
        {"file:a,b.wav", file},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto config = ParseAudioConfig(c.text, error);
        ASSERT_TRUE(config) << c.text << ": " << error;
        EXPECT_EQ(*config, c.config) << c.text;
    }
}

TEST(AudioConfig, RefusesWithAReason) {
    // Tone values of 0 and 100001 are refused, as are an unplug count of -1 and one of eleven
    // digits.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"pulse", "unknown device"},
        {"alsa:", "needs a PCM name"},
        {"file:", "needs a WAV file name"},
        {"virtual:slow", "expected \",option\""},
        {"virtualfast", "expected \",option\""},
        {"virtual,", "option without a value"},
        {"virtual,out=", "empty value"},
        {"virtual,tone=0", "tone must be"},
        {"virtual,tone=100001", "tone must be"},
        {"virtual,tone=4x", "tone must be"},
        {"virtual,unplug=-1", "unplug takes"},
        {"virtual,unplug=99999999999", "unplug takes"},
        {"virtual,fail=close", "fail takes"},
        {"virtual,speed=2", "unknown option"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseAudioConfig(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
        EXPECT_TRUE(error.starts_with("MURMEX_AUDIO: ")) << error;
    }
    std::string error;
    // The PCM name alone is kMaxAudioConfigLength characters long, so with "alsa:" the text is 5
    // over that length.
    EXPECT_FALSE(ParseAudioConfig("alsa:" + std::string(kMaxAudioConfigLength, 'x'), error));
}

}  // namespace
}  // namespace murmex::wave
