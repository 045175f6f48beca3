#include "WaveConvert.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "AudioMessages.h"
#include "FormatTagName.h"
#include "MappedFile.h"
#include "SameFile.h"
#include "WaveFile.h"

namespace murmex {

int WaveConvertRun::Run(const std::string& inputPath, const std::string& outputPath, const WaveFormat& target) {
    // A run that fails before converting must not show the last run's result.
    succeeded_ = done_ = false;
    if (SameFile(inputPath, outputPath)) {
        // Writing the output would cut the mapped input from under the converter.
        view_.ShowMessage(Text(kWaveConvertCaption), SameFileMessage(outputPath));
        return 0;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(std::fopen(inputPath.c_str(), "rb"), std::fclose);
    WaveFormat source;
    std::uint32_t length = 0;
    if (!input) {
        constexpr TextId kCannotReadFile{60003};
        view_.ShowMessage(Text(kWaveConvertCaption), FormatText(kCannotReadFile, inputPath.c_str()));
        return 0;
    }
    if (const WaveProblem problem = ReadWaveHeader(input.get(), source, length); problem != WaveProblem::None) {
        view_.ShowMessage(Text(kWaveConvertCaption), WaveProblemMessage(problem, inputPath));
        return 0;
    }
    view_.SetCaption("WAVE Convert - " + inputPath);
    view_.SetBars(0, 0);
    view_.SetFormatNames(FormatTagName(source), FormatTagName(target));
    // The whole sound is held at once: mapped from the file rather than
    // copied, which spares reading it twice over.
    const long dataStart = std::ftell(input.get());
    const MappedFile mapped(fileno(input.get()));
    if (!mapped || dataStart < 0 || static_cast<std::uint64_t>(dataStart) + length > mapped.Bytes().size()) return 0;
    const auto data = mapped.Bytes().subspan(static_cast<std::size_t>(dataStart), length);

    AcmConverterHooks hooks;
    hooks.progress = [this](int upper, int lower) { view_.SetBars(upper, lower); };
    hooks.failure = ShowAcmFailures([this](const std::string& caption, const std::string& text) { view_.ShowMessage(caption, text); });
    AcmConverter converter(std::move(hooks));
    succeeded_ = converter.ConvertToFile(source, data, target, outputPath);
    done_ = true;
    return succeeded_ ? 1 : 0;
}

}  // namespace murmex
