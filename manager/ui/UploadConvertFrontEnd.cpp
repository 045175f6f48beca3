/*
 * Connects a conversion job's worker to the upload's windows: questions and messages go to boxes
 * raised from the worker over the WAVE Convert window, and the begin and end calls swap the
 * transfer window for the WAVE Convert window. Both swaps run on the transfer window's thread and
 * block the worker until they are done, so the worker goes on only once the windows have settled.
 */
#include "UploadConvertFrontEnd.h"

#include "Boxes.h"
#include "TransferProgressDialog.h"
#include "WaveConvertDialog.h"

namespace murmex::ui {

bool UploadConvertFrontEnd::AskYesNo(const std::string& text) { return AskBoxFromWorker(wave_, text); }

void UploadConvertFrontEnd::ShowMessage(const std::string& text) { ShowBoxFromWorker(wave_, text); }

WaveConvertView& UploadConvertFrontEnd::WaveConvertWindow() { return *wave_; }

void UploadConvertFrontEnd::BeginWaveConvert() {
    QMetaObject::invokeMethod(
        progress_,
        [this] {
            progress_->hide();
            progress_->setEnabled(false);
            wave_->Start(cancel_);
        },
        Qt::BlockingQueuedConnection);
}

void UploadConvertFrontEnd::EndWaveConvert() {
    QMetaObject::invokeMethod(
        progress_,
        [this] {
            wave_->End();
            progress_->setEnabled(true);
            // A cancel in the WAVE Convert window ends the job: its window stays away.
            if (cancel_.load() == 0) progress_->show();
        },
        Qt::BlockingQueuedConnection);
}

}  // namespace murmex::ui
