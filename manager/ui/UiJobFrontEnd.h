// A transfer job's front end on the worker thread: questions and message
// boxes are shown by the user-interface thread while the worker waits for
// the answer; captions and progress are posted, progress coalesced so a
// fast job cannot flood the event loop.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <mutex>

#include "JobFrontEnd.h"

namespace murmex::ui {

class TransferProgressDialog;

class UiJobFrontEnd : public QObject, public JobFrontEnd {
    Q_OBJECT
public:
    // onEnd runs on the user-interface thread with the job's notification.
    UiJobFrontEnd(TransferProgressDialog* dialog, std::function<void(std::uint32_t)> onEnd);

    bool AskYesNo(const std::string& text) override;
    ReplaceAnswer AskReplace(const ReplaceQuestion& question) override;
    void ShowMessage(const std::string& text) override;
    void SetCaption(const std::string& caption) override;
    void ShowProgress(std::uint32_t elapsedMs, std::uint32_t total, std::uint32_t done) override;
    void EndJob(std::uint32_t notification) override;

private:
    TransferProgressDialog* dialog_;
    std::function<void(std::uint32_t)> onEnd_;
    std::mutex mutex_;
    bool progressPosted_ = false;
    std::uint32_t elapsed_ = 0, total_ = 0, done_ = 0;
};

}  // namespace murmex::ui
