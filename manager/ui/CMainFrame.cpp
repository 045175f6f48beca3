/*
 * Implements the main window. It builds the panes, actions, menus, toolbar and status bar, wires
 * the panes' signals to numbered notifications, and owns the current PC folder. Post queues each
 * notification, and Notify then runs it from the event loop. Notify ignores every notification
 * until the first showEvent has set shown_. Two timers drive the file list's refresh and the
 * device check. A folder that cannot be listed falls back to the previous folder or to the nearest
 * listable parent. While a job thread exists, closing is refused, and SetMainEnabled turns off the
 * panes, menus, toolbar and actions.
 */
#include "CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QMenuBar>
#include <QToolBar>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QTimerEvent>

#include "Boxes.h"
#include "BridgeNotices.h"
#include "CDirTreeView.h"
#include "CFileListView.h"
#include "CIconMenu.h"
#include "CVRListView.h"
#include "FileSelection.h"
#include "FolderSnapshot.h"
#include "ProgramDirectory.h"
#include "RecorderRows.h"
#include "Texts.h"
#include "TransferProgressDialog.h"
#include "TtsPad.h"
#include "UiIds.h"
#include "UiJobFrontEnd.h"

namespace murmex::ui {

namespace {

// "" stays "" (the volumes list), "/home/a" becomes "/home/a/", and "/" is unchanged.
QByteArray WithSlash(QByteArray folder) {
    if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
    return folder;
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent),
      programDirectory_(platform::ProgramDirectory()),
      deviceMessages_(std::make_unique<UiDeviceMessages>(this)) {
    setObjectName("CMainFrame");
    setWindowIcon(QIcon(":/icons/app.png"));
    // Starts in the process's working directory, as file-name bytes.
    currentFolder_ = WithSlash(QFile::encodeName(QDir::currentPath()));
    progress_ = new TransferProgressDialog(this);
    tts_ = new TtsPad(this);
    // The job's notifications go through Post, so they run on the window's thread from the event
    // loop.
    jobFrontEnd_ = std::make_unique<UiJobFrontEnd>(progress_, [this](std::uint32_t id) { Post(id); });
    BuildPanes();
    BuildActions();
    BuildMenus();
    BuildToolBar();
    status_ = new QLabel(this);
    status_->setAccessibleName(tr("Status"));
    statusBar()->addWidget(status_, 1);
    SetStatus(Q(Text(text::kReady)));
    UpdateTtsButton();
    WatchDrops();
    // Both timers share one interval; timerEvent tells them apart by id.
    refreshTimer_ = startTimer(kTimerIntervalMs);
    deviceTimer_ = startTimer(kTimerIntervalMs);
    auto* bridges = new BridgeNotices(this);
    connect(bridges, &BridgeNotices::Arrived, this, &CMainFrame::OnBridgeArrived);
    connect(bridges, &BridgeNotices::Removed, this, &CMainFrame::OnBridgeRemoved);
    bridgesFollowSleep_ = std::make_unique<BridgesFollowSleep>();
    resize(960, 560);
    QSettings settings;
    restoreGeometry(settings.value("Geometry").toByteArray());
    // The stored mode is clamped to 0..3, so a bad stored value cannot become an out-of-range
    // ViewMode.
    SetViewMode(static_cast<ViewMode>(std::clamp(settings.value("ViewMode", 3).toInt(), 0, 3)));
    UpdateCommands();
}

CMainFrame::~CMainFrame() {
    // Closing the window moves the focus; the panes are gone by then.
    disconnect(qApp, nullptr, this, nullptr);
    // The worker may still be using the device, so it must end before the device is closed.
    if (job_) job_->wait();
    device_.Close();
}

void CMainFrame::BuildPanes() {
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("Panes");
    splitter_->setChildrenCollapsible(false);
    tree_ = new CDirTreeView(splitter_);
    files_ = new CFileListView(splitter_);
    iconMenu_ = new CIconMenu(splitter_);
    recorderList_ = new CVRListView(splitter_);
    // The order of addition gives the indices 0 to 3 that the stretch factors below use.
    for (QWidget* pane : {static_cast<QWidget*>(tree_), static_cast<QWidget*>(files_), static_cast<QWidget*>(iconMenu_),
                          static_cast<QWidget*>(recorderList_)})
        splitter_->addWidget(pane);
    iconMenu_->setMinimumWidth(64);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 1);
    // With stretch 0, resizing the window widens only the three lists and never the command
    // column.
    splitter_->setStretchFactor(2, 0);
    splitter_->setStretchFactor(3, 1);
    setCentralWidget(splitter_);

    connect(tree_, &CDirTreeView::FolderSelected, this, &CMainFrame::OnFolderSelected);
    connect(files_, &CFileListView::Activated, this, &CMainFrame::OnFileActivated);
    // A label editor commits while the focus leaves it, perhaps for a menu
    // or a shortcut: the rename, and any box it shows, runs afterwards from
    // the event loop.
    connect(files_, &CFileListView::RenameRequested, this, &CMainFrame::Rename, Qt::QueuedConnection);
    connect(tree_, &CDirTreeView::RenameRequested, this, &CMainFrame::Rename, Qt::QueuedConnection);
    connect(files_, &CFileListView::FactsChanged, this, &CMainFrame::UpdateToVr);
    connect(iconMenu_, &CIconMenu::ConnectClicked, this, &CMainFrame::OnConnect);
    connect(iconMenu_, &CIconMenu::FolderChanged, this, [this] { Post(kNotifyFolderBoxChanged); });
    connect(iconMenu_, &CIconMenu::ToVrClicked, this, [this] { Post(kNotifyUpload); });
    connect(iconMenu_, &CIconMenu::ToPcClicked, this, [this] { Post(kNotifyDownload); });
    connect(iconMenu_, &CIconMenu::DeleteClicked, this, [this] { Post(kNotifyDeleteMessages); });
    connect(iconMenu_, &CIconMenu::TtsClicked, this, [this] {
        tts_->Start();
        UpdateTtsButton();
    });
    // A non-empty recorder selection enables ToPC and Delete through the icon menu, which still
    // keeps Delete off on a read-only card.
    connect(recorderList_, &CVRListView::SelectionFactsChanged, iconMenu_, &CIconMenu::EnableRecorderSelection);
    connect(recorderList_, &CVRListView::StatusTextChanged, this, &CMainFrame::ShowRecorderStatus);
    connect(recorderList_, &ListPane::FocusLost, this, [this] { SetStatus(Q(Text(text::kReady))); });
    connect(recorderList_, &ListPane::DeletePressed, this, [this] { Post(kNotifyDeleteMessages); });
    connect(recorderList_, &CVRListView::UnreadableMessage, this, [this](const QString& text) { ShowBox(this, text); });
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show lays out the panes, because only then does the splitter have its real
    // width.
    if (shown_) return;
    // The panes share the width: the command column takes 64 pixels, the
    // recorder list and the two PC panes a third of the rest each.
    const int rest = std::max(0, splitter_->width() - 64) / 3;
    // For example, a width of 964 gives rest = 300 and sizes 300, 300, 64, 300. A saved splitter
    // state then replaces these; empty saved data leaves them as they are.
    splitter_->setSizes({rest, rest, 64, rest});
    splitter_->restoreState(QSettings().value("Splitter").toByteArray());
    shown_ = true;
    // Posted after shown_ is set, because Notify drops everything that arrives before it.
    Post(kNotifyShowTreeFolderAtStart);
    UpdateCaption();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A job owns the store and the device until its worker ends.
    if (job_) {
        event->ignore();
        return;
    }
    QSettings settings;
    settings.setValue("Geometry", saveGeometry());
    settings.setValue("Splitter", splitter_->saveState());
    // The file list's view mode is stored for the next start, where the constructor clamps it.
    settings.setValue("ViewMode", static_cast<int>(files_->Mode()));
    QMainWindow::closeEvent(event);
}

void CMainFrame::Post(std::uint32_t id) {
    // The call is queued even on the window's own thread, so Notify never runs inside the handler
    // or signal that posted the notification.
    QMetaObject::invokeMethod(this, [this, id] { Notify(id); }, Qt::QueuedConnection);
}

void CMainFrame::Notify(std::uint32_t id) {
    if (!shown_) return;
    switch (id) {
    case kNotifyListFolder:
    case kNotifyFileListChanged:
        ListCurrentFolder();
        break;
    case kNotifyShowTreeFolder:
    case kNotifyShowTreeFolderAtStart:
        ShowTreeFolder();
        break;
    case kNotifyRefreshTree:
        tree_->Resync();
        tree_->ShowFolder(currentFolder_);
        ListCurrentFolder();
        break;
    case kNotifyRecorderListChanged:
    case kNotifyFolderBoxChanged:
        if (IsConnected()) ShowRecorderFolder();
        break;
    case kNotifyConversionDone:
        ListCurrentFolder();
        // The worker may still be on its way out; then the windows go when it has.
        if (job_)
            connect(this, &CMainFrame::JobFinished, this, &CMainFrame::DestroyConversionDialogs, Qt::SingleShotConnection);
        else
            DestroyConversionDialogs();
        break;
    case kNotifyEncoderProgress:
        // Thousandths become a whole percent: 537 shows "53%". The value is atomic because the
        // encoder's thread sets it.
        SetStatus(QString::number(encoderProgress_.load() / 10) + "%");
        break;
    case kNotifyUpload:
        // Connection and card state are checked again here, because they may have changed since
        // the click was posted.
        if (IsConnected() && !CardReadOnly()) Upload();
        break;
    case kNotifyDownload:
        if (IsConnected()) Download();
        break;
    case kNotifyDeleteMessages:
        if (IsConnected() && !CardReadOnly()) DeleteMessages();
        break;
    default:
        break;
    }
}

void CMainFrame::timerEvent(QTimerEvent* event) {
    if (event->timerId() == refreshTimer_) {
        // A folder removed under the list sends it to the nearest one left.
        if (shown_ && !currentFolder_.isEmpty() && !files_->Refresh()) ListCurrentFolder();
    } else if (event->timerId() == deviceTimer_) {
        CheckDevice();
    } else {
        QMainWindow::timerEvent(event);
    }
}

void CMainFrame::SetCurrentFolder(const QByteArray& folder) {
    currentFolder_ = WithSlash(folder);
    UpdateCaption();
    emit CurrentFolderChanged();
}

void CMainFrame::UpdateCaption() {
    // An empty folder means the volumes list, so the title shows "Computer".
    const QString title = currentFolder_.isEmpty() ? tr("Computer") : QFile::decodeName(currentFolder_);
    setWindowTitle(title + " - " + ManagerCaption());
}

void CMainFrame::OpenPath(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        SetCurrentFolder(QFile::encodeName(info.absoluteFilePath()));
        Post(kNotifyShowTreeFolder);
        return;
    }
    SetCurrentFolder(QFile::encodeName(info.absolutePath()));
    Post(kNotifyShowTreeFolder);
    const QByteArray name = QFile::encodeName(info.fileName());
    // Queued after the ShowTreeFolder post, so it runs after that post has listed the folder; a
    // name not in the list is ignored.
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            const int row = files_->RowOfName(name);
            if (row < 0) return;
            files_->Selection()->clearSelection();
            files_->SelectRow(row, true);
            files_->CurrentView()->scrollTo(files_->Model()->index(row, 0));
            // Selecting from code is not a click, so the facts and ToVr are recomputed by hand.
            files_->RecomputeFacts();
        },
        Qt::QueuedConnection);
}

void CMainFrame::SetStatus(const QString& text) { status_->setText(text); }

QString CMainFrame::StatusText() const { return status_->text(); }

void CMainFrame::ShowRecorderStatus() {
    if (IsConnected()) SetStatus(Q(views::StatusLine(recorder_)));
}

bool CMainFrame::IsConnected() const { return iconMenu_->IsConnected(); }

// Always false while disconnected.
bool CMainFrame::CardReadOnly() const { return IsConnected() && recorder_.Store().IsReadOnly(); }

void CMainFrame::SetMainEnabled(bool on) {
    // The window's own parts, not the window: its dialogs stay usable. The
    // focus goes back where it was when the job began.
    if (!on) focusBeforeJob_ = QApplication::focusWidget();
    centralWidget()->setEnabled(on);
    menuBar()->setEnabled(on);
    if (toolBar_) toolBar_->setEnabled(on);
    // Every action is switched, so the UpdateCommands call below restores the actions' usual
    // states on re-enabling.
    for (QAction* a : std::as_const(actions_)) a->setEnabled(on);
    // focusBeforeJob_ is a QPointer, so a widget destroyed during the job is skipped.
    if (on && focusBeforeJob_) {
        activateWindow();
        focusBeforeJob_->setFocus();
    }
    if (on) UpdateCommands();
}

bool CMainFrame::MainEnabled() const { return centralWidget()->isEnabled(); }

// ---- the PC side's listing ----

void CMainFrame::ListCurrentFolder() {
    // On success only the caption and ToVr follow; the tree is not moved.
    if (files_->List(currentFolder_)) {
        UpdateCaption();
        UpdateToVr();
        return;
    }
    // Back to the previous folder, or, when that cannot be listed either,
    // the nearest parent that can: never around in circles.
    QByteArray fallback = previousFolder_;
    // If "/a/b/" was removed and the previous folder is also "/a/b/" or unlistable, the nearest
    // listable parent, such as "/a/", is used. Clearing previousFolder_ sends any later failure
    // straight to a parent.
    if (fallback.isEmpty() || fallback == currentFolder_ || !views::IsListableFolder(fallback.toStdString()))
        fallback = QByteArray::fromStdString(views::NearestListableFolder(currentFolder_.toStdString()));
    previousFolder_.clear();
    SetCurrentFolder(fallback);
    files_->List(currentFolder_);
    // The tree follows through a posted notification, which lists the folder once more.
    Post(kNotifyShowTreeFolder);
}

void CMainFrame::ShowTreeFolder() {
    tree_->ShowFolder(currentFolder_);
    ListCurrentFolder();
}

void CMainFrame::OnFolderSelected(const QByteArray& path) {
    // The old folder is kept so that ListCurrentFolder can fall back to it.
    previousFolder_ = currentFolder_;
    SetCurrentFolder(path);
    Post(kNotifyListFolder);
}

bool CMainFrame::EnterFolder(const QByteArray& folder) {
    // An unlistable folder changes nothing and returns false.
    if (!views::IsListableFolder(folder.toStdString())) return false;
    previousFolder_ = currentFolder_;
    SetCurrentFolder(folder);
    ListCurrentFolder();
    tree_->ShowFolder(currentFolder_);
    return true;
}

void CMainFrame::EnterParentFolder() {
    if (currentFolder_.isEmpty()) return;
    QByteArray folder = currentFolder_;
    folder.chop(1);
    const qsizetype slash = folder.lastIndexOf('/');
    // "/a/b/" goes to "/a/" and "/a/" goes to "/". "/", or a name with no other slash such as a
    // volume "C:/", goes to the volumes list.
    if (slash < 0 || currentFolder_ == "/") {
        previousFolder_ = currentFolder_;
        SetCurrentFolder({});
        ListCurrentFolder();
        tree_->ShowFolder({});
        return;
    }
    EnterFolder(folder.left(slash + 1));
}

void CMainFrame::OnFileActivated(int row) {
    // Rows outside the model, such as -1, are ignored.
    if (row < 0 || row >= files_->Model()->rowCount()) return;
    const QByteArray name = files_->NameOf(row);
    if (files_->ShowsVolumes()) {
        // In the volumes list a row's name is the volume's own path, so it is entered with a slash
        // added.
        EnterFolder(WithSlash(name));
        return;
    }
    if (files_->IsFolderRow(row)) {
        EnterFolder(currentFolder_ + name + '/');
        return;
    }
    OpenFile(row);
}

void CMainFrame::UpdateToVr() {
    // ToVr is enabled only when connected and the PC selection holds at least one file; the icon
    // menu still keeps it off on a read-only card.
    iconMenu_->EnableToVr(IsConnected() && (files_->SelectionFacts() & views::kSelectedFile) != 0);
}

}  // namespace murmex::ui
