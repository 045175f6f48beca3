// The progress window (frmStatus): a caption and a progress bar, shown
// without blocking while the work goes on on the same thread. So that the
// work is not held up by drawing, the bar repaints at most every 30 ms.
#pragma once

#include <QElapsedTimer>
#include <QDialog>

class QProgressBar;

namespace murmex::editor::ui {

class StatusWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRepaintMs = 30;
    explicit StatusWindow(QWidget* owner);

    // Shown centred over `over` (unless that is minimized).
    void Start(const QString& caption, int maximum, QWidget* over);
    void SetValue(int value);
    void Finish();
    QProgressBar* Bar() const { return bar_; }
    int Repaints() const { return repaints_; }

private:
    void RepaintNow();
    QProgressBar* bar_;
    QElapsedTimer sinceRepaint_;
    int repaints_ = 0;
};

}  // namespace murmex::editor::ui
