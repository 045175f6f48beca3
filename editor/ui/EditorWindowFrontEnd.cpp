// The main window's answers to the session: boxes, file dialogs, the
// progress and clipboard windows, captions and drawing.
#include <QFileDialog>
#include <QMessageBox>

#include <iostream>

#include "ClipBordWindow.h"
#include "EditorTexts.h"
#include "EditorWindow.h"
#include "MessageBoxNames.h"
#include "StatusWindow.h"
#include "WaveImages.h"
#include "WavePicture.h"
#include "WindowDocking.h"

namespace murmex::editor::ui {

namespace {

// Maps the session's icon kinds to message-box icons; Icon::None, and any value not listed, falls
// through to NoIcon.
QMessageBox::Icon BoxIcon(Icon icon) {
    switch (icon) {
    case Icon::Question: return QMessageBox::Question;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

// Gives back Yes or No as clicked. Any other result, such as closing the box with Escape or the
// title bar, counts as Cancel when Cancel was offered and as No otherwise.
Answer EditorWindow::Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) {
    // Unattended runs print the question to stderr and take the refusing answer at once: Cancel
    // where Cancel is offered, else No.
    if (unattended_) {
        std::cerr << caption << ": " << CoreText(text).toStdString() << " (No)\n";
        return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
    }
    QMessageBox::StandardButtons choices = QMessageBox::Yes | QMessageBox::No;
    if (buttons == Buttons::YesNoCancel) choices |= QMessageBox::Cancel;
    QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), CoreText(text), choices, this);
    NameMessageBox(box);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
    }
}

void EditorWindow::Tell(const std::string& text, const std::string& caption, Icon icon) {
    // The text is kept even when unattended, so main can report it after a failed OpenFile.
    lastMessage_ = CoreText(text).toStdString();
    if (unattended_) {
        std::cerr << caption << ": " << CoreText(text).toStdString() << "\n";
        return;
    }
    QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), CoreText(text), QMessageBox::Ok, this);
    NameMessageBox(box);
    box.exec();
}

std::optional<std::string> EditorWindow::ChooseFile(FileDialog which, FileMode mode, const std::string& title) {
    // Unattended, each call takes the next path from unattendedFiles_ in queue order, whatever the
    // dialog or mode. An empty queue acts like a cancelled dialog.
    if (unattended_) {
        if (unattendedFiles_.empty()) return std::nullopt;
        std::string path = std::move(unattendedFiles_.front());
        unattendedFiles_.pop_front();
        return path;
    }
    // The Main dialog remembers its last folder in slot 0 and every other dialog shares slot 1.
    // The reference lets an accepted choice update that slot further down.
    QString& folder = dialogFolders_[which == FileDialog::Main ? 0 : 1];
    QFileDialog dialog(this, QString::fromStdString(title), folder);
    dialog.setObjectName(which == FileDialog::Main ? "cmdgbx1" : "cmdgbx2");
    dialog.setAccessibleName(dialog.windowTitle());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({QStringLiteral("Audio WAV(*.wav)"), QStringLiteral("*.* (*)")});
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    if (mode == FileMode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Cancelling, or accepting with no file, leaves the remembered folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    folder = dialog.directory().absolutePath();
    // The file system's bytes, so any name opens under any locale.
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

// Empties both remembered folders, so the next dialogs start from QFileDialog's default for an
// empty directory.
void EditorWindow::ForgetDialogFolders() {
    for (QString& folder : dialogFolders_) folder.clear();
}

void EditorWindow::ShowProgress(const std::string& caption, int maximum) {
    status_->Start(CoreText(caption), maximum, this);
}

void EditorWindow::SetProgress(int value) { status_->SetValue(value); }

void EditorWindow::HideProgress() { status_->Finish(); }

void EditorWindow::SetMainCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void EditorWindow::SetClipCaption(const std::string& caption) { clip_->setWindowTitle(QString::fromStdString(caption)); }

// A minimized clipboard window is restored first. Docking comes after show because DockClipWindow
// does nothing while the window is hidden or minimized.
void EditorWindow::ShowClipWindow() {
    if (clip_->isMinimized()) clip_->showNormal();
    clip_->show();
    DockClipWindow();
}

void EditorWindow::HideClipWindow() { clip_->HideQuietly(); }

void EditorWindow::DockClipWindow() {
    if (clip_->isVisible() && !clip_->isMinimized()) clip_->move(DockedAbove(frameGeometry(), clip_->frameGeometry().size()));
}

// Rebuilds the cached base picture from the session's per-column levels at the picture's current
// size, then lays the marks over a copy. Without a session it does nothing.
void EditorWindow::MainWaveChanged() {
    if (!session_) return;
    picBtMapWave_ = DrawLevels(session_->MainLevels(), picWaveGrp_->size(), kMainColours);
    ComposeMainPicture();
}

void EditorWindow::ClipWaveChanged() {
    if (!session_) return;
    picBtMapClp_ = DrawLevels(session_->ClipLevels(), clip_->Picture()->size(), kClipColours);
    ComposeClipPicture();
}

// Only the marks changed, so both pictures are recomposed from their cached bases without
// redrawing the levels.
void EditorWindow::ViewChanged() {
    if (!session_) return;
    ComposeMainPicture();
    ComposeClipPicture();
    RefreshControls();
}

void EditorWindow::ComposeMainPicture() {
    // While recording, the live trace replaces the waveform and no marks are drawn.
    if (session_->Recording()) {
        picWaveGrp_->SetImage(DrawRecordTrace(session_->RecordTrace(), picWaveGrp_->size()));
        return;
    }
    // Marks go on a copy, so the cached base stays unmarked and is reused by the next compose.
    QImage picture = picBtMapWave_;  // picBtMapWaveB
    const SelectionPoints& now = session_->Select().now;
    // A selection is inverted as a band, for example sPosX 10 and ePosX 40 invert columns 10 to 40
    // inclusive. Without a selection, a non-empty wave gets a one-column caret at sPosX.
    if (session_->HasSelection()) XorColumns(picture, now.sPosX, now.ePosX, kSelectionXor);
    else if (session_->MainWave.Size > 0) XorColumns(picture, now.sPosX, now.sPosX, kCaretXor);
    // A negative column means that mark is absent. XOR undoes itself, so a drag or play line on
    // the caret's column with the same colour clears that column again.
    for (int column : {session_->DragColumn(), session_->PlayCursorColumn()})
        if (column >= 0) XorColumns(picture, column, column, kCaretXor);
    picWaveGrp_->SetImage(std::move(picture));
}

void EditorWindow::ComposeClipPicture() {
    QImage picture = picBtMapClp_;
    // The clip cursor is XORed with the clip pen colour; a negative column means there is no
    // cursor.
    if (const int column = session_->ClipCursorColumn(); column >= 0)
        XorColumns(picture, column, column, kClipColours.pen.rgb());
    clip_->Picture()->SetImage(std::move(picture));
}

}  // namespace murmex::editor::ui
