/*
 * Builds the clipboard window: a menu bar with one menu and a fixed-size client area that holds
 * the clip waveform. Window events are turned into signals for the owner: a close by the user, the
 * start of a background drag, each drag move, minimize or restore, and the menu about to open. The
 * owner connects the actions itself. HideQuietly raises a flag around its own hide, so closeEvent
 * reports ClosedByUser only when that flag is clear. Dragging goes through a BackgroundDrag, which
 * holds the start positions between press, move and release.
 */
#include "ClipBordWindow.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "EditorSession.h"
#include "EditorTexts.h"
#include "WavePicture.h"
#include "WindowDocking.h"

namespace murmex::editor::ui {

// A tool window owned by the main window; CustomizeWindowHint keeps only the title bar and close
// button that are listed.
ClipBordWindow::ClipBordWindow(QWidget* owner)
    : QMainWindow(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      picWaveClip_(new WavePicture),
      menuBar_(new QMenuBar(this)) {
    setObjectName("frmClipBordWindow");
    setWindowTitle("Murmex Editor ClipBord");
    menuBar_->setObjectName("mnuClipBar");
    menuBar_->setAccessibleName(tr("メニュー"));
    menu_ = menuBar_->addMenu(tr("クリップボード(&C)"));
    menu_->setObjectName("mnuClip");
    menu_->setAccessibleName(WithoutMnemonic(menu_->title()));
    play_ = menu_->addAction(tr("再生(&P)"));
    play_->setObjectName("mnuClipPlay");
    stop_ = menu_->addAction(tr("停止(&T)"));
    stop_->setObjectName("mnuClipStop");
    save_ = menu_->addAction(tr("クリップボードに保存(&S)"));
    save_->setObjectName("mnuClipSave");
    load_ = menu_->addAction(tr("クリップボードから読込(&O)"));
    load_->setObjectName("mnuClipLoad");
    // Stop starts disabled; the owner's refresh enables it later.
    stop_->setEnabled(false);
    // Forwarded as a signal so the owner can refresh the items' enabling whenever the menu opens.
    connect(menu_, &QMenu::aboutToShow, this, &ClipBordWindow::MenuAboutToShow);

    // Client area 6300 x 675 twips under the menu bar; the picture at 120,0.
    auto* client = new QWidget;
    client->setObjectName("clipClient");
    client->setFixedSize(Twips(6300), Twips(675));
    picWaveClip_->setParent(client);
    picWaveClip_->setObjectName("picWaveClip");
    picWaveClip_->setGeometry(Twips(120), 0, EditorSession::kPictureWidth, EditorSession::kClipPictureHeight);
    picWaveClip_->setToolTip(tr("クリップボード(マウスの右のボタンを押してメニューを開けます。)"));
    picWaveClip_->setAccessibleName(tr("クリップボード"));
    // Any mouse button opens the menu at the pointer. The signal is emitted first so the items are
    // brought up to date before they show.
    picWaveClip_->pressed = [this](Qt::MouseButton, int) {
        emit MenuAboutToShow();
        menu_->popup(QCursor::pos());
    };
    setMenuBar(menuBar_);
    setCentralWidget(client);
    adjustSize();
    // Fixes the window at the size the menu bar and the client area need together.
    setFixedSize(sizeHint());
}

void ClipBordWindow::HideQuietly() {
    // closeEvent emits ClosedByUser only while this flag is false.
    quietHide_ = true;
    hide();
    quietHide_ = false;
}

void ClipBordWindow::closeEvent(QCloseEvent* event) {
    // Accepting lets the close go ahead; the owner is told only when the close was not a quiet
    // hide.
    event->accept();
    if (!quietHide_) emit ClosedByUser();
}

void ClipBordWindow::changeEvent(QEvent* event) {
    // The base class runs first so windowState() already holds the new state when it is emitted.
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) emit WindowStateChanged(windowState());
}

void ClipBordWindow::mousePressEvent(QMouseEvent* event) {
    // Press records the start positions on any button, but it reports a drag, and the signal
    // fires, only for the left button.
    if (drag_.Press(*this, *event)) emit DragStarted();
}

void ClipBordWindow::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.Move(*this, *event)) emit DraggedTo(frameGeometry().topLeft());
}

void ClipBordWindow::mouseReleaseEvent(QMouseEvent*) { drag_.Release(); }

}  // namespace murmex::editor::ui
