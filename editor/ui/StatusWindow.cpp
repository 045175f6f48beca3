/*
 * Builds the non-modal progress window as a bar filling a margin-free layout and limits how often
 * it repaints. Start resets the bar and shows the window, SetValue clamps the value and repaints
 * at most every kRepaintMs, and Finish hides the window.
 */
#include "StatusWindow.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include "WindowDocking.h"

namespace murmex::editor::ui {

StatusWindow::StatusWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), bar_(new QProgressBar(this)) {
    setObjectName("frmStatus");
    bar_->setObjectName("prgbarStatus");
    bar_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    setFixedSize(Twips(2655), Twips(255));
    setWindowModality(Qt::NonModal);
}

void StatusWindow::Start(const QString& caption, int maximum, QWidget* over) {
    setWindowTitle(caption);
    setAccessibleName(caption);
    bar_->setAccessibleName(caption);
    // A maximum of 0 or less becomes 1, so the range is never empty; for example, maximum 0 gives
    // 0..1.
    bar_->setRange(0, std::max(maximum, 1));
    bar_->setValue(0);
    if (over && !over->isMinimized()) move(CentredOver(over->frameGeometry(), frameGeometry().size()));
    show();
    RepaintNow();
}

void StatusWindow::SetValue(int value) {
    bar_->setValue(std::clamp(value, bar_->minimum(), bar_->maximum()));
    // Inside the interval the value is still stored, but it only shows at a later SetValue or
    // Start that repaints.
    if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < kRepaintMs) return;
    RepaintNow();
}

void StatusWindow::Finish() { hide(); }

void StatusWindow::RepaintNow() {
    if (isVisible()) repaint();
    // The count goes up even when the window is hidden and nothing is painted.
    ++repaints_;
    sinceRepaint_.restart();
}

}  // namespace murmex::editor::ui
