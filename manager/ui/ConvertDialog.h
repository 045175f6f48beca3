// "Convert": the percent and bar of a conversion job between MXD and WAV
// files, with Cancel. It is also the job's front end: the worker calls it,
// and questions and boxes wait for the user-interface thread.
#pragma once

#include <QDialog>

#include <atomic>
#include <functional>

#include "ConvertJobs.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace murmex::ui {

class WaveConvertDialog;

class ConvertDialog : public QDialog, public ConvertFrontEnd {
    Q_OBJECT
public:
    // onEnd runs on the user-interface thread with the job's notification.
    ConvertDialog(WaveConvertDialog* waveConvert, std::function<void(std::uint32_t)> onEnd, QWidget* parent = nullptr);

    std::atomic<int>& CancelFlag() { return cancel_; }
    int& Mode() { return mode_; }

    // ConvertFrontEnd, from the worker.
    bool AskYesNo(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void SetCaption(const std::string& caption) override;
    void SetPercent(int percent) override;
    WaveConvertView& WaveConvertWindow() override;
    void BeginWaveConvert() override;
    void EndWaveConvert() override;
    void EndJob(std::uint32_t notification) override;

    QProgressBar* Bar() const { return bar_; }
    QLabel* PercentText() const { return percent_; }
    QPushButton* CancelButton() const { return cancel_button_; }

protected:
    void reject() override;  // Cancel and closing the window

private:
    std::atomic<int> cancel_{0};
    int mode_ = 2;
    WaveConvertDialog* waveConvert_;
    std::function<void(std::uint32_t)> onEnd_;
    std::atomic<int> postedPercent_{-1};
    QProgressBar* bar_;
    QLabel* percent_;
    QPushButton* cancel_button_;
};

}  // namespace murmex::ui
