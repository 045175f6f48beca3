/*
 * Builds the manager's message texts from numbered texts. A refused WAV file's problem becomes one
 * formatted line naming the path. A conversion failure becomes a caption and body chosen by its
 * kind, with ACM-call failures sharing AcmErrorText. ShowAcmFailures wraps this in a hook for the
 * converter.
 */
#include "AudioMessages.h"

#include <utility>

namespace murmex {

namespace {

// The reason line of a result code, by its text number; none for a code without one.
std::string ReasonLine(acm::MmResult code) {
    int id = 0;
    // Codes other than the eight listed get no reason line, so the body begins directly with the
    // access error text.
    switch (code) {
        case 3: id = 60140; break;
        case 5: id = 60141; break;
        case 7: id = 60142; break;
        case 10: id = 60143; break;
        case 11: id = 60144; break;
        case 512: id = 60145; break;
        case 513: id = 60146; break;
        case 514: id = 60147; break;
        default: return "";
    }
    return Text(TextId{id});
}

constexpr TextId kCutReason{60148};
constexpr TextId kCannotWriteFile{60002};

}  // namespace

std::string WaveProblemMessage(WaveProblem problem, const std::string& path) {
    constexpr TextId kTooShort{60005}, kNotWave{60006}, kNoFormat{60007}, kNoSound{60008};
    switch (problem) {
        // None gives an empty string, not a formatted text.
        case WaveProblem::None: return {};
        case WaveProblem::TooShort: return FormatText(kTooShort, path.c_str());
        case WaveProblem::NotWave: return FormatText(kNotWave, path.c_str());
        case WaveProblem::NoFormat: return FormatText(kNoFormat, path.c_str());
        case WaveProblem::NoSound: return FormatText(kNoSound, path.c_str());
    }
    return {};
}

std::string AcmErrorText(acm::MmResult code, int site, bool withSite) {
    std::string text = ReasonLine(code);
    text += Text(TextId{60013});
    // With site 7 and withSite true, the body ends in the access error text followed by " 7".
    if (withSite) text += " " + std::to_string(site);
    return text;
}

MessageBoxText AcmFailureMessage(const AcmFailure& failure, bool siteInErrorText) {
    switch (failure.kind) {
        case AcmFailure::Kind::Call:
        case AcmFailure::Kind::NoPcmFormat:
            return {Text(kAcmErrorCaption), AcmErrorText(failure.result, failure.site, siteInErrorText)};
        case AcmFailure::Kind::StoppedShort:
            // Code 0 matches no reason line, so this reads as the cut reason, the access error
            // text and, if asked, the site.
            return {Text(kAcmErrorCaption), Text(kCutReason) + AcmErrorText(0, failure.site, siteInErrorText)};
        case AcmFailure::Kind::CannotWrite:
            return {Text(kWaveConvertCaption), FormatText(kCannotWriteFile, failure.path.c_str())};
    }
    return {};
}

std::function<void(const AcmFailure&)> ShowAcmFailures(ShowMessageBox show, bool siteInErrorText) {
    return [show = std::move(show), siteInErrorText](const AcmFailure& failure) {
        // An empty show function means no failure is shown.
        if (!show) return;
        const MessageBoxText box = AcmFailureMessage(failure, siteInErrorText);
        show(box.caption, box.text);
    };
}

}  // namespace murmex
