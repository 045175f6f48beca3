/*
 * Builds the manager's warning and Yes/No boxes as modal QMessageBox objects named "MessageBox". A
 * worker thread can show them too: the call is posted to the owner's thread, and the worker blocks
 * until the box closes. The card device's notices and its two-mode question go through the same
 * boxes.
 */
#include "Boxes.h"

#include <QMessageBox>

#include "DeviceTexts.h"
#include "Texts.h"

namespace murmex::ui {

QString ManagerCaption() { return Q(Text(kManagerCaption)); }

void ShowBox(QWidget* owner, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
    box.setObjectName("MessageBox");
    box.exec();
}

bool AskBox(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Question, ManagerCaption(), text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName("MessageBox");
    return box.exec() == QMessageBox::Yes;
}

void ShowBoxFromWorker(QWidget* owner, const std::string& text, const std::string& caption) {
    // Because the connection is blocking and queued, the worker waits until the box is gone, so
    // the lambda may capture text and caption by reference. This must be called from a thread
    // other than the owner's.
    QMetaObject::invokeMethod(
        owner, [&] { ShowBox(owner, Q(text), caption.empty() ? ManagerCaption() : Q(caption)); },
        Qt::BlockingQueuedConnection);
}

bool AskBoxFromWorker(QWidget* owner, const std::string& text) {
    bool yes = false;
    // The lambda writes yes on the owner's thread before invokeMethod returns. Closing the box any
    // way but Yes leaves false.
    QMetaObject::invokeMethod(owner, [&] { yes = AskBox(owner, Q(text)); }, Qt::BlockingQueuedConnection);
    return yes;
}

void UiDeviceMessages::ShowDeviceMessage(const std::string& caption, const std::string& text) {
    // The device's boxes have no owner window.
    ShowBox(nullptr, Q(text), Q(caption));
}

bool UiDeviceMessages::HasTwoRecordModes() { return AskBox(owner_, Q(Text(text::kTwoModeQuestion))); }

}  // namespace murmex::ui
