// The windows of an upload's conversion: on the cards that keep their voice
// as speech-format WAV, a WAV file of another format goes through the WAVE
// Convert window first, and the transfer window steps aside meanwhile. Cancel
// in either window stops the job; the conversion's copy never stays behind.
#pragma once

#include <atomic>

#include "ConvertJobs.h"

namespace murmex::ui {

class TransferProgressDialog;
class WaveConvertDialog;

class UploadConvertFrontEnd : public ConvertFrontEnd {
public:
    // cancel: the job's own flag, which the transfer window's Cancel sets too.
    UploadConvertFrontEnd(TransferProgressDialog* progress, WaveConvertDialog* wave, std::atomic<int>& cancel)
        : progress_(progress), wave_(wave), cancel_(cancel) {}

    bool AskYesNo(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    // The transfer window keeps its own caption and figures.
    void SetCaption(const std::string&) override {}
    void SetPercent(int) override {}
    WaveConvertView& WaveConvertWindow() override;
    void BeginWaveConvert() override;
    void EndWaveConvert() override;
    // The upload job ends itself.
    void EndJob(std::uint32_t) override {}

private:
    TransferProgressDialog* progress_;
    WaveConvertDialog* wave_;
    std::atomic<int>& cancel_;
};

}  // namespace murmex::ui
