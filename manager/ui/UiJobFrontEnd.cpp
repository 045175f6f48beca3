/*
 * Carries a worker thread's job calls over to the progress dialog's thread. Questions use blocking
 * queued calls and return the user's answer. Captions, progress and the job's end are posted
 * without waiting, and progress is merged under a mutex so that only one update waits in the
 * queue.
 */
#include "UiJobFrontEnd.h"

#include "Boxes.h"
#include "ReplaceBox.h"
#include "TransferProgressDialog.h"

namespace murmex::ui {

UiJobFrontEnd::UiJobFrontEnd(TransferProgressDialog* dialog, std::function<void(std::uint32_t)> onEnd)
    : dialog_(dialog), onEnd_(std::move(onEnd)) {}

bool UiJobFrontEnd::AskYesNo(const std::string& text) { return AskBoxFromWorker(dialog_, text); }

ReplaceAnswer UiJobFrontEnd::AskReplace(const ReplaceQuestion& question) {
    ReplaceAnswer answer = ReplaceAnswer::No;
    // The worker blocks until the box is answered, which is why the lambda may capture locals by
    // reference; from the dialog's own thread this call would deadlock.
    QMetaObject::invokeMethod(dialog_, [&] { answer = ReplaceBox::Ask(dialog_, question); }, Qt::BlockingQueuedConnection);
    return answer;
}

void UiJobFrontEnd::ShowMessage(const std::string& text) { ShowBoxFromWorker(dialog_, text); }

void UiJobFrontEnd::SetCaption(const std::string& caption) {
    // The caption is captured by value because the queued lambda runs after this call returns.
    QMetaObject::invokeMethod(dialog_, [this, caption] { dialog_->SetJobCaption(Q(caption)); }, Qt::QueuedConnection);
}

void UiJobFrontEnd::ShowProgress(std::uint32_t elapsedMs, std::uint32_t total, std::uint32_t done) {
    std::lock_guard lock(mutex_);
    elapsed_ = elapsedMs;
    total_ = total;
    done_ = done;
    // While an update is still queued, newer figures only overwrite the stored ones: three calls
    // before the event loop runs give one Update with the third call's figures.
    if (progressPosted_) return;
    progressPosted_ = true;
    QMetaObject::invokeMethod(
        dialog_,
        [this] {
            std::uint32_t e, t, d;
            {
                std::lock_guard lock(mutex_);
                // The posted flag is cleared under the lock before the figures are copied, so a
                // call that comes later posts a new update.
                progressPosted_ = false;
                e = elapsed_, t = total_, d = done_;
            }
            dialog_->Update(e, t, d);
        },
        Qt::QueuedConnection);
}

// Hides the dialog before onEnd runs, both on the dialog's thread, in order after any caption or
// progress already posted.
void UiJobFrontEnd::EndJob(std::uint32_t notification) {
    QMetaObject::invokeMethod(
        dialog_,
        [this, notification] {
            dialog_->End();
            onEnd_(notification);
        },
        Qt::QueuedConnection);
}

}  // namespace murmex::ui
