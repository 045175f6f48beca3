/*
 * Builds the main window's controls and menus before its EditorSession exists. Each button and
 * menu item reaches the session through a function that reads session_ only when it runs. The
 * session is then made with this window as its front end. Timers of 53 ms and 10 ms drive its
 * Tick53 and Tick10, and an application-wide event filter sees events first. RefreshControls
 * copies the session's CommandStates into every button and action, and it runs whenever one of the
 * menus or the clipboard menu opens. The clipboard window is wired so that dragging it brings this
 * window along below it, and minimizing it minimizes this window too.
 */
#include "EditorWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QToolButton>

#include <functional>

#include "ButtonIcons.h"
#include "ClipBordWindow.h"
#include "EditorTexts.h"
#include "EditorVersion.h"
#include "MessageBoxNames.h"
#include "StatusWindow.h"
#include "WaveImages.h"
#include "WavePicture.h"
#include "WindowDocking.h"

namespace murmex::editor::ui {

namespace {

// Converts each field from twips to pixels.
QRect TwipsRect(int left, int top, int width, int height) {
    return {Twips(left), Twips(top), Twips(width), Twips(height)};
}

// A command of the session the window holds when the command runs (the
// controls are made before the session).
template <class Command>
std::function<void()> SessionCall(const std::unique_ptr<EditorSession>& session, Command command) {
    // The unique_ptr is captured by reference, so the call uses whatever session_ holds when it
    // runs. The window must outlive the function, and session_ must be set before any click.
    // std::invoke lets command be a member-function pointer.
    return [&session, command] { std::invoke(command, *session); };
}

}  // namespace

EditorWindow::EditorWindow(const VexLibrary& vex, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName("frmMain");
    setWindowTitle("Murmex Editor");
    setWindowIcon(DrawButtonIcon(ButtonPicture::Program));
    // The clipboard window must exist before BuildMenus, which connects to its menu.
    clip_ = new ClipBordWindow(this);
    status_ = new StatusWindow(this);
    BuildControls();
    BuildMenus();
    WireClipWindow();
    // The session is made after the controls and gets this window as its front end.
    session_ = std::make_unique<EditorSession>(vex, *this);
    // Both file dialogs start where recordings go: the program's own folder
    // may be one the user cannot write to.
    dialogFolders_.fill(QString::fromStdString(EditorSession::RecordingFolder()));
    // Hands the session the two pictures' widths in pixels.
    session_->SetPictureWidths(picWaveGrp_->width(), clip_->Picture()->width());
    WirePicture();
    connect(&timr1_, &QTimer::timeout, this, [this] { session_->Tick53(); });
    connect(&tmrClip_, &QTimer::timeout, this, [this] { session_->Tick10(); });
    // Intervals in milliseconds.
    timr1_.start(53);
    tmrClip_.start(10);
    // A filter on the application sees the events of every widget, before the widget itself gets
    // them.
    qApp->installEventFilter(this);
    adjustSize();
    setFixedSize(sizeHint());
    // Centres the window in the primary screen's free area; the window stays where it is when
    // there is no screen.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(CentredOver(screen->availableGeometry(), frameGeometry().size()));
}

EditorWindow::~EditorWindow() {
    // The filter and both timers are removed before the session goes, so no event or tick reaches
    // a session that is being destroyed.
    qApp->removeEventFilter(this);
    timr1_.stop();
    tmrClip_.stop();
    session_.reset();  // closes the devices while the windows still stand
}

QToolButton* EditorWindow::AddButton(const char* name, const QIcon& icon, const QString& tip, QRect twips,
                                     std::function<void()> command) {
    auto* button = new QToolButton(centralWidget());
    button->setObjectName(name);
    button->setIcon(icon);
    // The icon is 6 px smaller than the button each way, capped at 24: a 28-pixel button gets a 22
    // by 22 icon, and a 40-pixel one gets 24 by 24.
    button->setIconSize(QSize(twips.width() - 6, twips.height() - 6).boundedTo(QSize(24, 24)));
    button->setGeometry(twips);
    button->setToolTip(tip);
    button->setAccessibleName(WithoutMnemonic(tip));
    // Tab reaches the button, but a click does not take focus, so focus stays on the waveform.
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QToolButton::clicked, this, [command = std::move(command)] { command(); });
    return button;
}

void EditorWindow::BuildControls() {
    // The client area: 6300 x 1545 twips; positions in twips from its top left.
    auto* client = new QWidget;
    client->setObjectName("frmMainClient");
    client->setFixedSize(Twips(6300), Twips(1545));
    setCentralWidget(client);

    picWaveGrp_ = new WavePicture(client);
    picWaveGrp_->setObjectName("picWaveGrp");
    picWaveGrp_->setGeometry(Twips(120), 0, EditorSession::kPictureWidth, EditorSession::kPictureHeight);
    picWaveGrp_->setToolTip(tr("編集窓(マウスを引いて選ぶとかマウスの右のボタンを押してメニューを開けます。)"));
    picWaveGrp_->setAccessibleName(tr("編集窓"));
    // The waveform takes focus from both clicks and Tab, so it receives the keys.
    picWaveGrp_->setFocusPolicy(Qt::StrongFocus);

    // Wraps a session member function into a deferred call.
    const auto call = [this](auto command) { return SessionCall(session_, command); };
    cmdFileOpen_ = AddButton("cmdFileOpen", DrawButtonIcon(ButtonPicture::Open), tr("開く"), TwipsRect(120, 1080, 420, 420),
                             call(&EditorSession::FileOpenRutin));
    cmdFileSaveAs_ = AddButton("cmdFileSaveAs", DrawButtonIcon(ButtonPicture::SaveAs), tr("名前を付けて保存"),
                               TwipsRect(600, 1080, 420, 420), call(&EditorSession::FileSaveAsRutin));
    cmdSndPlay_ = AddButton("cmdSndPlay", DrawButtonIcon(ButtonPicture::Play), tr("再生"), TwipsRect(1200, 1080, 420, 420),
                            call(&EditorSession::clickSndPlay));
    cmdSndStop_ = AddButton("cmdSndStop", DrawButtonIcon(ButtonPicture::Stop), tr("停止"), TwipsRect(1680, 1080, 420, 420),
                            call(&EditorSession::clickSndStop));
    cmdSndPause_ = AddButton("cmdSndPause", DrawButtonIcon(ButtonPicture::Pause), tr("一時停止"),
                             TwipsRect(2160, 1080, 420, 420), call(&EditorSession::clickSndPause));
    // At 2760,1080 in the visible row (where Record can be reached).
    cmdSndRecord_ = AddButton("cmdSndRecord", DrawButtonIcon(ButtonPicture::Record), tr("Record"),
                              TwipsRect(2760, 1080, 420, 420), call(&EditorSession::clickSndRecord));
    loopOffIcon_ = DrawButtonIcon(ButtonPicture::LoopOff);
    loopOnIcon_ = DrawButtonIcon(ButtonPicture::LoopOn);
    // Starts with the off icon; RefreshControls swaps the icon, tooltip and checked state to match
    // LoopOn.
    cmdLoop_ = AddButton("cmdLoop", loopOffIcon_, tr("繰り返し機能 OFF"),
                         TwipsRect(3480, 1140, 540, 300), call(&EditorSession::ToggleLoop));
    cmdLoop_->setCheckable(true);
    cmdLoop_->setAccessibleName(tr("繰り返し機能"));
    // Overrides the size AddButton chose, to fit the shorter loop button.
    cmdLoop_->setIconSize(QSize(18, 18));

    // A placeholder until RefreshControls sets the session's TimeText.
    labTime_ = new QLabel("00:00:00 / 00:00:00", client);
    labTime_->setObjectName("labTime");
    labTime_->setGeometry(TwipsRect(4080, 1140, 2175, 300));
    labTime_->setAlignment(Qt::AlignCenter);
    QFont bold(QStringLiteral("Arial"));
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    labTime_->setFont(bold);
    labTime_->setToolTip(tr("Play Time"));
    labTime_->setAccessibleName(tr("Play Time"));
}

QAction* EditorWindow::AddAction(QMenu* menu, const char* name, const QString& text, std::function<void()> command,
                                 const QKeySequence& shortcut) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    // A shortcut is set only when one is given. WindowShortcut makes it work anywhere in this
    // window, not just while its menu is open.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, [command = std::move(command)] { command(); });
    return action;
}

void EditorWindow::BuildMenus() {
    const auto call = [this](auto command) { return SessionCall(session_, command); };
    // Names a menu and gives it an accessible name from its title without the '&' markers.
    auto named = [](QMenu* menu, const char* name) {
        menu->setObjectName(name);
        menu->setAccessibleName(WithoutMnemonic(menu->title()));
        return menu;
    };
    menuBar()->setObjectName("mnuBar");
    menuBar()->setAccessibleName(tr("メニュー"));
    QMenu* file = named(menuBar()->addMenu(tr("ファイル(&F)")), "mnuFile");
    act_.open = AddAction(file, "mnuFileOpen", tr("開く(&O)"), call(&EditorSession::FileOpenRutin));
    act_.save = AddAction(file, "mnuFileSave", tr("保存(&S)"), call(&EditorSession::FileSaveRutin));
    act_.saveAs = AddAction(file, "mnuFileSaveAs", tr("名前を付けて保存(&A)"), call(&EditorSession::FileSaveAsRutin));
    act_.compressedSave = AddAction(file, "mnuFileCompressedSave", tr("圧縮保存"), call(&EditorSession::FileSaveAsTSRutin));
    act_.saveGsm = AddAction(file, "mnuFileSaveGsm", tr("Save As GSM610"), call(&EditorSession::FileSaveAsGsmRutin));
    file->addSeparator();
    // Closing goes through ExitCommand, so the session can keep the window open.
    act_.close = AddAction(file, "mnuFileClose", tr("閉じる(&X)"), [this] { ExitCommand(); });

    QMenu* edit = named(menuBar()->addMenu(tr("編集(&E)")), "mnuEdit");
    act_.cut = AddAction(edit, "mnuEditCut", tr("切り取り(&T)"), call(&EditorSession::CutRutin), QKeySequence(Qt::CTRL | Qt::Key_X));
    act_.copy = AddAction(edit, "mnuEditCopy", tr("コピー(&C)"), call(&EditorSession::CopyRutin), QKeySequence(Qt::CTRL | Qt::Key_C));
    act_.paste = AddAction(edit, "mnuEditPaste", tr("貼り付け(&P)"), call(&EditorSession::PasteRutin), QKeySequence(Qt::CTRL | Qt::Key_V));
    act_.del = AddAction(edit, "mnuEditDelete", tr("削除(&D)"), call(&EditorSession::DeleteRutin), QKeySequence(Qt::Key_Delete));
    edit->addSeparator();
    act_.undo = AddAction(edit, "mnuEditUndo", tr("元に戻す(&U)"), call(&EditorSession::Undo), QKeySequence(Qt::CTRL | Qt::Key_Z));
    act_.redo = AddAction(edit, "mnuEditRedo", tr("やり直し(&R)"), call(&EditorSession::Redo), QKeySequence(Qt::CTRL | Qt::Key_Y));

    QMenu* control = named(menuBar()->addMenu(tr("コントロール(&C)")), "mnuControl");
    act_.clipboard = AddAction(control, "mnuClipboard", tr("クリップボード"), call(&EditorSession::ShowClipWindowCommand));

    act_.about = menuBar()->addAction(tr("情報(&A)"));
    act_.about->setObjectName("mnuAbout");
    connect(act_.about, &QAction::triggered, this, &EditorWindow::AboutCommand);

    // The waveform's pop-up menu shares the edit items.
    popup_ = new QMenu(this);
    popup_->setObjectName("mnuPopup");
    popup_->setAccessibleName(tr("編集窓"));
    act_.play = AddAction(popup_, "mnuPopupPlay", tr("再生"), call(&EditorSession::clickSndPlay));
    act_.stop = AddAction(popup_, "mnuPopupStop", tr("停止"), call(&EditorSession::clickSndStop));
    popup_->addSeparator();
    // These are the same QAction objects as the Edit menu's, so they share enabling and shortcuts.
    popup_->addActions({act_.cut, act_.copy, act_.paste, act_.del});
    popup_->addSeparator();
    popup_->addAction(act_.clipboard);

    // Enabling is computed when a menu opens, and after every change.
    for (QMenu* menu : {file, edit, control, popup_, clip_->Menu()})
        connect(menu, &QMenu::aboutToShow, this, &EditorWindow::RefreshControls);
}

void EditorWindow::WireClipWindow() {
    // The clipboard window's items call the session directly.
    connect(clip_->PlayAction(), &QAction::triggered, this, [this] { session_->ClipPlay(); });
    connect(clip_->StopAction(), &QAction::triggered, this, [this] { session_->ClickClipStop(); });
    connect(clip_->SaveAction(), &QAction::triggered, this, [this] { session_->FileSaveAsClip(); });
    connect(clip_->LoadAction(), &QAction::triggered, this, [this] { session_->LoadClipboard(); });
    connect(clip_, &ClipBordWindow::MenuAboutToShow, this, &EditorWindow::RefreshControls);
    connect(clip_, &ClipBordWindow::ClosedByUser, this, [this] { session_->ClipWindowClosedOrHidden(); });
    connect(clip_, &ClipBordWindow::DragStarted, this, [this] {
        // DockClipWindow runs when a drag of the main window's... of the clipboard window begins,
        // unless the clipboard window is minimized.
        if (!clip_->isMinimized()) DockClipWindow();
    });
    connect(clip_, &ClipBordWindow::DraggedTo, this, [this](QPoint) {
        if (isMinimized()) return;
        // followingClip_ is true only while this move() runs.
        followingClip_ = true;
        move(DockedBelow(clip_->frameGeometry()));
        followingClip_ = false;
    });
    connect(clip_, &ClipBordWindow::WindowStateChanged, this, [this](Qt::WindowStates states) {
        const bool minimized = states & Qt::WindowMinimized;
        // Only the minimized bit is copied from the clipboard window; this window's other state
        // bits stay, and nothing is set when the two already agree.
        if (minimized != isMinimized()) setWindowState(minimized ? (windowState() | Qt::WindowMinimized)
                                                                 : (windowState() & ~Qt::WindowMinimized));
    });
}

void EditorWindow::RefreshControls() {
    // Does nothing before the session is made.
    if (!session_) return;
    // Commands() gives the enabled state of each command at this moment; every control below
    // follows it.
    const CommandStates c = session_->Commands();
    cmdSndPlay_->setEnabled(c.play);
    cmdSndPause_->setEnabled(c.pause);
    cmdSndStop_->setEnabled(c.stop);
    cmdSndRecord_->setEnabled(c.record);
    cmdFileSaveAs_->setEnabled(c.saveAs);
    const bool loop = session_->LoopOn;
    cmdLoop_->setChecked(loop);
    cmdLoop_->setIcon(loop ? loopOnIcon_ : loopOffIcon_);
    cmdLoop_->setToolTip(loop ? tr("繰り返し機能　ON") : tr("繰り返し機能 OFF"));
    act_.save->setEnabled(c.save);
    act_.saveAs->setEnabled(c.saveAs);
    act_.compressedSave->setEnabled(c.compressedSave);
    act_.saveGsm->setEnabled(c.saveGsm);
    act_.cut->setEnabled(c.cut);
    act_.copy->setEnabled(c.copy);
    act_.paste->setEnabled(c.paste);
    act_.del->setEnabled(c.del);
    act_.undo->setEnabled(c.undo);
    act_.redo->setEnabled(c.redo);
    act_.clipboard->setEnabled(c.showClipWindow);
    act_.play->setEnabled(c.play);
    act_.stop->setEnabled(c.stop);
    clip_->PlayAction()->setEnabled(c.clipPlay);
    clip_->StopAction()->setEnabled(c.clipStop);
    clip_->SaveAction()->setEnabled(c.saveClip);
    // The time text and the waveform's accessible description are refreshed together with the
    // enabling.
    labTime_->setText(QString::fromStdString(session_->TimeText()));
    picWaveGrp_->setAccessibleDescription(QString::fromStdString(session_->Description()));
}

void EditorWindow::AboutCommand() {
    QMessageBox box(this);
    box.setWindowTitle(kEditorTitleWithVersion);
    box.setText(kEditorTitleWithVersion);
    box.setInformativeText(tr("ボイスレコーダーの録音を聞き、切り取り、貼り付け、保存します。"));
    // The window icon, drawn as the Program picture, scaled to 32 by 32.
    box.setIconPixmap(windowIcon().pixmap(32, 32));
    box.setStandardButtons(QMessageBox::Ok);
    NameMessageBox(box);
    box.exec();
}

void EditorWindow::ExitCommand() {
    // The window closes only when the session's ExitCommand returns true.
    if (session_->ExitCommand()) close();
}

}  // namespace murmex::editor::ui
