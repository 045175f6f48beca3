// Brings any WAV file the audio compression manager reads into the speech
// format of the cards that keep recorder audio as WAV, so an upload can take
// it as a voice message. Qt-free: the manager's windows and the terminal
// plug in their own conversion front end.
#pragma once

#include <string>

#include "ConvertJobs.h"
#include "JobFrontEnd.h"

namespace murmex {

// The converted copy is named after the PC file with this appended.
inline constexpr const char* kSpeechWavCopySuffix = "mxptmpwav.tmp";

class SpeechWavConverter : public NativeFileConverter {
public:
    explicit SpeechWavConverter(ConvertFrontEnd& frontEnd) : frontEnd_(frontEnd) {}
    std::string Convert(const std::string& sourcePath) override;

private:
    ConvertFrontEnd& frontEnd_;
};

}  // namespace murmex
