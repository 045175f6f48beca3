// The transfer window: total size, rate, elapsed and expected time, percent
// with a bar, and Cancel. It copies its texts from TransferProgressModel.
#pragma once

#include <QDialog>

#include <atomic>

#include "TransferProgress.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace murmex::ui {

class TransferProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransferProgressDialog(QWidget* parent = nullptr);

    // Arms the dialog for a job: clears the flag, resets the texts, shows it.
    void Start(std::atomic<int>& cancelFlag);
    void SetJobCaption(const QString& caption);
    void Update(std::uint32_t elapsedMs, std::uint32_t total, std::uint32_t done);
    // The job ended: hide; the main frame enables itself once the worker is gone.
    void End();

    QPushButton* CancelButton() const { return cancel_; }
    QProgressBar* Bar() const { return bar_; }
    const TransferProgressModel& Figures() const { return model_; }

signals:
    void Cancelled();

protected:
    void reject() override;  // Cancel, Escape and the window's close button

private:
    void Show();
    QLabel* AddRow(QGridLayout* grid, int row, QLabel** value, const QString& name);

    TransferProgressModel model_;
    std::atomic<int>* cancelFlag_ = nullptr;
    bool armed_ = false;
    QLabel* sizeLabel_;
    QLabel* rateLabel_;
    QLabel* elapsedLabel_;
    QLabel* estimateLabel_;
    QLabel* size_;
    QLabel* rate_;
    QLabel* elapsed_;
    QLabel* estimate_;
    QLabel* percent_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

}  // namespace murmex::ui
