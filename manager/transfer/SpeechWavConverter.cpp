#include "SpeechWavConverter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "PcFile.h"
#include "TrueSpeechDriver.h"
#include "WaveConvert.h"

namespace murmex {

namespace {

// Takes the copy's name beside the PC file: emptied, never through a
// symbolic link.
bool ClaimBeside(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd >= 0 && ::close(fd) == 0;
}

// A new file of our own in the user's temporary folder, which others share;
// its name still ends in the copy's suffix. Empty when none can be made.
std::string ClaimTemporary(const std::string& sourcePath) {
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
    if (folder.empty()) return {};
    std::string path = (folder / (BaseName(sourcePath) + "XXXXXX" + kSpeechWavCopySuffix)).string();
    const int fd = ::mkstemps(path.data(), static_cast<int>(std::strlen(kSpeechWavCopySuffix)));
    return fd >= 0 && ::close(fd) == 0 ? path : std::string();
}

}  // namespace

std::string SpeechWavConverter::Convert(const std::string& sourcePath) {
    // Beside the PC file, where the copy's name says what it belongs to;
    // when that folder cannot be written (a read-only share, a CD), in the
    // user's temporary folder.
    std::string copyPath = sourcePath + kSpeechWavCopySuffix;
    if (!ClaimBeside(copyPath)) copyPath = ClaimTemporary(sourcePath);
    if (copyPath.empty()) return {};
    // The format the speech-WAV cards' headers state.
    frontEnd_.BeginWaveConvert();
    WaveConvertRun run(frontEnd_.WaveConvertWindow());
    const int converted = run.Run(sourcePath, copyPath, acm::TrueSpeechDriver::Format());
    frontEnd_.EndWaveConvert();
    if (!converted) {
        std::remove(copyPath.c_str());
        return {};
    }
    return copyPath;
}

}  // namespace murmex
