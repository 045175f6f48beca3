/*
 * Builds the WAVE Convert window and carries the conversion worker's updates to it. The job's GUI
 * side calls Start and End around each conversion; between them Cancel, Escape and closing all end
 * in reject, which sets the job's flag and hides the window. The view methods run on the worker
 * and post their widget changes to the dialog's thread with queued calls, so they return without
 * waiting; ShowMessage goes through the worker-side box helper instead.
 */
#include "WaveConvertDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Boxes.h"

namespace murmex::ui {

WaveConvertDialog::WaveConvertDialog(QWidget* parent)
    : QDialog(parent),
      stage_(new QProgressBar(this)),
      step_(new QProgressBar(this)),
      in_(new QLabel(this)),
      out_(new QLabel(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    // Fixed object names let each widget be looked up by name, and the accessible names label them
    // for assistive tools.
    setObjectName("161");
    setWindowTitle(tr("WAVE Convert"));
    stage_->setObjectName("1018");
    stage_->setAccessibleName(tr("Stage"));
    in_->setObjectName("1020");
    in_->setAccessibleName(tr("In Wave Format Name"));
    step_->setObjectName("1017");
    step_->setAccessibleName(tr("Step"));
    out_->setObjectName("1019");
    out_->setAccessibleName(tr("Out Wave Format Name"));
    // Both bars take percentages from 0 to 100 and show no text of their own.
    for (QProgressBar* bar : {stage_, step_}) {
        bar->setRange(0, 100);
        bar->setTextVisible(false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(stage_);
    layout->addWidget(in_);
    layout->addWidget(step_);
    layout->addWidget(out_);
    cancel_->setObjectName("1015");
    cancel_->setAccessibleName(tr("Cancel"));
    // Not auto-default, so the button never becomes the default button that Enter would press.
    cancel_->setAutoDefault(false);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, &WaveConvertDialog::reject);
    setMinimumWidth(360);
}

void WaveConvertDialog::Start(std::atomic<int>& cancelFlag) {
    // The flag is only held between Start and End; re-enabling Cancel undoes the disabling that an
    // earlier reject left behind.
    cancelFlag_ = &cancelFlag;
    cancel_->setEnabled(true);
    show();
    raise();
}

void WaveConvertDialog::End() {
    // With the pointer cleared, a reject after the job no longer touches the flag.
    cancelFlag_ = nullptr;
    hide();
}

void WaveConvertDialog::reject() {
    // Any nonzero value marks the cancel; the front end tests the flag against 0.
    if (cancelFlag_) cancelFlag_->store(1);
    // The conversion finishes its current file; the window goes at once.
    cancel_->setEnabled(false);
    hide();
}

void WaveConvertDialog::SetCaption(const std::string& caption) {
    // The caption is captured by value, so the worker's string may be gone before the queued call
    // runs.
    QMetaObject::invokeMethod(this, [this, caption] { setWindowTitle(Q(caption)); }, Qt::QueuedConnection);
}

void WaveConvertDialog::SetFormatNames(const std::string& in, const std::string& out) {
    QMetaObject::invokeMethod(
        this,
        [this, in, out] {
            in_->setText(Q(in));
            out_->setText(Q(out));
        },
        Qt::QueuedConnection);
}

void WaveConvertDialog::SetBars(int upper, int lower) {
    QMetaObject::invokeMethod(
        this,
        [this, upper, lower] {
            stage_->setValue(upper);
            step_->setValue(lower);
        },
        Qt::QueuedConnection);
}

void WaveConvertDialog::ShowMessage(const std::string& caption, const std::string& text) {
    ShowBoxFromWorker(this, text, caption);
}

}  // namespace murmex::ui
