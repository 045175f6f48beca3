/*
 * Shows a conversion job's progress bar, percent and Cancel button, and acts as the job's front
 * end, which the worker thread calls. Each front-end call hops to the dialog's thread as a queued
 * call. The wave-convert hand-over blocks the worker until the user-interface thread has done its
 * part. Cancel only sets the shared flag and hides the window, and EndJob hides the dialog and
 * runs onEnd with the job's notification.
 */
#include "ConvertDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Boxes.h"
#include "WaveConvertDialog.h"

namespace murmex::ui {

ConvertDialog::ConvertDialog(WaveConvertDialog* waveConvert, std::function<void(std::uint32_t)> onEnd, QWidget* parent)
    : QDialog(parent),
      waveConvert_(waveConvert),
      onEnd_(std::move(onEnd)),
      bar_(new QProgressBar(this)),
      percent_(new QLabel("0%", this)),
      cancel_button_(new QPushButton(tr("Cancel"), this)) {
    setObjectName("149");
    setWindowTitle(tr("Convert"));
    bar_->setObjectName("1008");
    bar_->setAccessibleName(tr("Progress"));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    percent_->setObjectName("1009");
    percent_->setAccessibleName(tr("Percent"));
    percent_->setAlignment(Qt::AlignCenter);
    cancel_button_->setObjectName("1010");
    cancel_button_->setAccessibleName(tr("Cancel"));
    cancel_button_->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addWidget(percent_);
    layout->addWidget(cancel_button_, 0, Qt::AlignRight);
    setMinimumWidth(360);
    connect(cancel_button_, &QPushButton::clicked, this, &ConvertDialog::reject);
}

void ConvertDialog::reject() {
    // The flag is the only thing Cancel does to the job; the worker reads it through CancelFlag or
    // the wave-convert window.
    cancel_.store(1);
    hide();
}

bool ConvertDialog::AskYesNo(const std::string& text) { return AskBoxFromWorker(this, text); }

void ConvertDialog::ShowMessage(const std::string& text) { ShowBoxFromWorker(this, text); }

void ConvertDialog::SetCaption(const std::string& caption) {
    QMetaObject::invokeMethod(this, [this, caption] { setWindowTitle(Q(caption)); }, Qt::QueuedConnection);
}

void ConvertDialog::SetPercent(int percent) {
    // One post per new value: a long file must not flood the event loop.
    if (postedPercent_.exchange(percent) == percent) return;
    QMetaObject::invokeMethod(
        this,
        [this, percent] {
            bar_->setValue(percent);
            percent_->setText(QString::number(percent) + "%");
        },
        Qt::QueuedConnection);
}

WaveConvertView& ConvertDialog::WaveConvertWindow() { return *waveConvert_; }

void ConvertDialog::BeginWaveConvert() {
    // A blocking queued call waits until the lambda has run on the dialog's thread, so the worker
    // goes on only after the wave-convert window has started with the cancel flag.
    QMetaObject::invokeMethod(
        this,
        [this] {
            hide();
            waveConvert_->Start(cancel_);
        },
        Qt::BlockingQueuedConnection);
}

void ConvertDialog::EndWaveConvert() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            waveConvert_->End();
            // The progress window comes back only if the wave conversion was not cancelled in the
            // meantime.
            if (cancel_.load() == 0) show();
        },
        Qt::BlockingQueuedConnection);
}

void ConvertDialog::EndJob(std::uint32_t notification) {
    // notification is captured by value, so it is still there when the queued lambda runs after
    // the worker has returned.
    QMetaObject::invokeMethod(
        this,
        [this, notification] {
            hide();
            onEnd_(notification);
        },
        Qt::QueuedConnection);
}

}  // namespace murmex::ui
