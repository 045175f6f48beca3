// The names the WAVE Convert window and the manager give formats.
#include <gtest/gtest.h>

#include "FormatTagName.h"

namespace murmex {
namespace {

// Each format's name is its tag's name, then the rate in Hz, then Mono, Streo or a channel count.
TEST(FormatTagName, NamesTagRateAndChannels) {
    EXPECT_EQ(FormatTagName(WaveFormat::Pcm(8000, 16, 1)), "PCM 8000Hz Mono");
    EXPECT_EQ(FormatTagName(WaveFormat::Pcm(44100, 16, 2)), "PCM 44100Hz Streo");
    EXPECT_EQ(FormatTagName(WaveFormat::Pcm(8000, 16, 4)), "PCM 8000Hz 4Channels");
    // In these braced formats the tag comes first, then the channel count, then the rate.
    EXPECT_EQ(FormatTagName(WaveFormat{49, 1, 8000, 1625, 65, 0, {}}), "GSM610 8000Hz Mono");
    EXPECT_EQ(FormatTagName(WaveFormat{34, 1, 8000, 1067, 32, 1, {}}), "DSP Group's True Speech 8000Hz Mono");
    // An unknown tag gives an empty tag name, so the text starts with a space.
    EXPECT_EQ(FormatTagName(WaveFormat{9999, 1, 8000, 0, 0, 0, {}}), " 8000Hz Mono");
    // Short names keep any trailing space exactly.
    EXPECT_EQ(FormatTagShortName(115), "L&h SBC ");
    EXPECT_EQ(FormatTagShortName(593), "");
    EXPECT_EQ(FormatTagShortName(8192), "DVM");
}

}  // namespace
}  // namespace murmex
