/*
 * Each 10 ms tick handles whichever modal widget is active and visible, by kind: message boxes are
 * recorded and answered from buttons first, then answers, else Yes; file dialogs take the next
 * path or are rejected when none is left; other dialogs are accepted after onDialog. Each box or
 * dialog uses up at most one queue entry.
 */
#include "ScriptedUser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>

namespace murmex::test {

// The timer keeps firing inside a dialog's own nested event loop, which is how a blocking exec()
// gets answered.
ScriptedUser::ScriptedUser() {
    connect(&timer_, &QTimer::timeout, this, &ScriptedUser::Answer);
    timer_.start(10);
}

void ScriptedUser::Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes << box->text();
        if (onBox) onBox(box);
        QMessageBox::StandardButton wanted = QMessageBox::Yes;
        if (!buttons.empty()) {
            wanted = buttons.front();
            buttons.pop_front();
        } else if (!answers.empty()) {
            wanted = answers.front() ? QMessageBox::Yes : QMessageBox::No;
            answers.pop_front();
        }
        // A box lacking the wanted button is answered with Ok, and one with neither is closed with
        // done(0).
        QAbstractButton* button = box->button(wanted);
        if (!button) button = box->button(QMessageBox::Ok);
        if (button) button->click();
        else box->done(0);
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        ++fileDialogs;
        if (files.empty()) {
            dialog->reject();
            return;
        }
        // The dialog types the name only where its name field has no focus.
        if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
        dialog->selectFile(files.front());
        files.pop_front();
        static_cast<QDialog*>(dialog)->accept();
    } else if (auto* other = qobject_cast<QDialog*>(modal)) {
        if (onDialog) onDialog(other);
        other->accept();
    }
}

}  // namespace murmex::test
