// A scripted user for the window tests of the Qt programs: answers every
// modal box or dialog as it opens.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

namespace murmex::test {

// Answers every modal box or dialog that opens: message boxes with the next
// scripted answer (Yes when the script is empty), file dialogs with the next
// scripted path (cancel when empty), other dialogs with OK. Records the
// texts of the message boxes.
class ScriptedUser : public QObject {
    Q_OBJECT
public:
    ScriptedUser();
    std::deque<bool> answers;       // true Yes/OK, false No/Cancel
    std::deque<QMessageBox::StandardButton> buttons;  // taken before answers
    std::deque<QString> files;      // for file dialogs
    std::function<void(QWidget*)> onDialog;  // called for other dialogs before OK
    std::function<void(QWidget*)> onBox;     // called for a message box before it is answered
    QStringList boxes;
    int fileDialogs = 0;

private:
    void Answer();
    QTimer timer_;
};

}  // namespace murmex::test
