// "WAVE Convert": the stage bar, the step bar and the two format names while
// a WAV file goes through the audio compression manager, and Cancel. The
// view half is called from the conversion's worker and reaches the window by
// posting.
#pragma once

#include <QDialog>

#include <atomic>

#include "WaveConvert.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace murmex::ui {

class WaveConvertDialog : public QDialog, public WaveConvertView {
    Q_OBJECT
public:
    explicit WaveConvertDialog(QWidget* parent = nullptr);

    // Shows the window for one conversion; Cancel, Escape or closing it sets
    // the flag, which the job reads when the conversion is through.
    void Start(std::atomic<int>& cancelFlag);
    // Hides the window; Cancel no longer acts.
    void End();

    // WaveConvertView, from the worker.
    void SetCaption(const std::string& caption) override;
    void SetFormatNames(const std::string& in, const std::string& out) override;
    void SetBars(int upper, int lower) override;
    void ShowMessage(const std::string& caption, const std::string& text) override;

    QProgressBar* StageBar() const { return stage_; }
    QProgressBar* StepBar() const { return step_; }
    QLabel* InName() const { return in_; }
    QLabel* OutName() const { return out_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void reject() override;

private:
    QProgressBar* stage_;
    QProgressBar* step_;
    QLabel* in_;
    QLabel* out_;
    QPushButton* cancel_;
    std::atomic<int>* cancelFlag_ = nullptr;
};

}  // namespace murmex::ui
