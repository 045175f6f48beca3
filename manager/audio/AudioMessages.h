// How the manager words what the WAV and conversion layer reports: a WAV file
// it refuses, and each failure of a conversion as the box the manager shows.
#pragma once

#include <functional>
#include <string>

#include "Acm.h"
#include "AcmConverter.h"
#include "Texts.h"
#include "WaveFile.h"

namespace murmex {

// The speech codec cannot be loaded; it gave a frame of the wrong length.
inline constexpr TextId kCodecNotFound{60010};
inline constexpr TextId kCodecBadFrame{60016};
inline constexpr TextId kAcmErrorCaption{60012};
inline constexpr TextId kWaveConvertCaption{60018};  // caption of the WAVE Convert boxes

// The message for a refused file, naming its path; empty for None.
std::string WaveProblemMessage(WaveProblem problem, const std::string& path);

// The text of the "ACM Error" box: the reason line for the code, then
// "Audio Codec access error." (with the call-site number when asked, as the
// encoder library shows it).
std::string AcmErrorText(acm::MmResult code, int site, bool withSite);

struct MessageBoxText {
    std::string caption;
    std::string text;
};
// The box for a conversion's failure.
MessageBoxText AcmFailureMessage(const AcmFailure& failure, bool siteInErrorText);

using ShowMessageBox = std::function<void(const std::string& caption, const std::string& text)>;
// A converter's failure hook that shows every failure through show.
std::function<void(const AcmFailure&)> ShowAcmFailures(ShowMessageBox show, bool siteInErrorText = false);

}  // namespace murmex
