// How the manager words the conversion layer's failures: every kind of
// failure as its box, and a real failing conversion shown through the hook.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AcmConverter.h"
#include "AudioMessages.h"

namespace murmex {
namespace {

// Each kind of AcmFailure has its own wording: a Call failure with a known code puts the code's
// description before "Audio Codec access error.", the site flag appends the failure's number to
// that sentence, as 12 is for MMSYSERR_ERROR, and CannotWrite alone has the "WAVE Convert" caption
// and names the path.
TEST(AudioMessages, EveryFailureHasItsBox) {
    constexpr bool kWithSite = true;
    struct Case {
        AcmFailure failure;
        bool withSite;
        const char* caption;
        const char* text;
    } cases[] = {
        {{AcmFailure::Kind::Call, acm::ACMERR_UNPREPARED, 9, {}}, !kWithSite, "ACM Error",
         "The stream header specified in pash is currently not prepared by the acmStreamPrepareHeader "
         "function.\nAudio Codec access error."},
        {{AcmFailure::Kind::Call, acm::MMSYSERR_ERROR, 12, {}}, kWithSite, "ACM Error",
         "Audio Codec access error. 12"},
        {{AcmFailure::Kind::NoPcmFormat, acm::MMSYSERR_NOERROR, 200001, {}}, kWithSite, "ACM Error",
         "Audio Codec access error. 200001"},
        {{AcmFailure::Kind::StoppedShort, acm::MMSYSERR_NOERROR, 8, {}}, kWithSite, "ACM Error",
         "The conversion stopped before the end of the sound.\nAudio Codec access error. 8"},
        {{AcmFailure::Kind::CannotWrite, acm::MMSYSERR_NOERROR, 0, "/no/such/out.wav"}, kWithSite, "WAVE Convert",
         "Can not write file : /no/such/out.wav"},
    };
    for (const Case& c : cases) {
        const MessageBoxText box = AcmFailureMessage(c.failure, c.withSite);
        EXPECT_EQ(box.caption, c.caption) << c.text;
        EXPECT_EQ(box.text, c.text);
    }
    // No problem gives an empty string rather than a message.
    EXPECT_EQ(WaveProblemMessage(WaveProblem::None, "a.wav"), "");
    EXPECT_EQ(WaveProblemMessage(WaveProblem::NotWave, "a.wav"), "a.wav : not a WAVE file");
}

TEST(AudioMessages, AFailingConversionShowsOneBox) {
    // GSM 6.10 exists only at 8000 Hz mono: decoding it at 44100 Hz stereo cannot be done.
    const WaveFormat gsm{49, 2, 44100, 1625, 65, 0, {0x40, 0x01}};
    // 650 bytes are ten blocks of 65, so the input is whole and only the conversion itself fails.
    const std::vector<std::uint8_t> data(650, 0);
    // The process id keeps parallel runs apart; the file is only checked for absence at the end.
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                           ("murmex-never-written-" + std::to_string(::getpid()) + ".wav");
    std::vector<std::string> boxes;
    // ShowAcmFailures turns the callback into the converter's failure hook; its true argument asks
    // for the number in the text, as the trailing 6 shows.
    AcmConverter converter({.progress = {},
                            .failure = ShowAcmFailures(
                                [&](const std::string& caption, const std::string& text) {
                                    boxes.push_back(caption + "|" + text);
                                },
                                true)});
    EXPECT_FALSE(converter.ConvertToFile(gsm, data, WaveFormat::Pcm(7221, 16, 1), out.string()));
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "ACM Error|The requested operation cannot be performed.\nAudio Codec access error. 6"});
    // A failed conversion leaves no partial file at the target.
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace murmex
