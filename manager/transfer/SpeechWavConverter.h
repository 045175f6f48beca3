// Brings any WAV file the audio compression manager reads into the speech
// format of the cards that keep recorder audio as WAV, so an upload can take
// it as a voice message. Qt-free: the manager's windows and the terminal
// plug in their own conversion front end.
#pragma once

#include <string>

#include "CMessageStore.h"
#include "ConvertJobs.h"
#include "JobFrontEnd.h"

namespace murmex {

// The converted copy is named after the PC file with this appended.
inline constexpr const char* kSpeechWavCopySuffix = "mxptmpwav.tmp";

class SpeechWavConverter : public NativeFileConverter {
public:
    // The store writes the card's own speech-format header, from which the
    // target format record is read back.
    SpeechWavConverter(const CMessageStore& store, ConvertFrontEnd& frontEnd) : store_(store), frontEnd_(frontEnd) {}
    std::string Convert(const std::string& sourcePath) override;

private:
    bool TargetFormat(std::FILE* copy, WaveFormat& target) const;

    const CMessageStore& store_;
    ConvertFrontEnd& frontEnd_;
};

}  // namespace murmex
