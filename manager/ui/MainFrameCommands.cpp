// The main frame's menus, toolbar and the commands that only touch the
// window itself (view modes, bars, panes, About).
#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QSettings>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "CDirTreeView.h"
#include "CFileListView.h"
#include "CIconMenu.h"
#include "Boxes.h"
#include "CMainFrame.h"
#include "CVRListView.h"
#include "FileSelection.h"
#include "Texts.h"
#include "NameEncodingMenu.h"
#include "UiIds.h"
#include "Version.h"

namespace murmex::ui {

// Stores the action under its command id in actions_, which all later lookups use, and adds it to
// the window so its shortcut works even when no menu holding it is open. The object name and the
// data both carry the id.
QAction* CMainFrame::AddAction(int id, const QString& text, const QString& icon, const QKeySequence& keys) {
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    action->setData(id);
    if (!icon.isEmpty()) action->setIcon(QIcon(icon));
    if (!keys.isEmpty()) action->setShortcut(keys);
    actions_.insert(id, action);
    addAction(action);
    return action;
}

void CMainFrame::BuildActions() {
    // This label comes from the suite's text table through Text and Q; the other labels go through
    // tr.
    AddAction(kCmdNewFolder, Q(Text(text::kNewFolder)));
    AddAction(kCmdOpen, tr("&Open"), {}, QKeySequence(Qt::CTRL | Qt::Key_O));
    AddAction(kCmdConvertToWave, tr("Convert to WAVE"))->setStatusTip(tr("Convert MXD file to  WAVE file."));
    AddAction(kCmdConvertToMxd, tr("Convert to MXD"))->setStatusTip(tr("Convert WAVE file to  MXD file."));
    AddAction(kCmdEncodeWithLibrary, tr("Convert to MXD (encoder library)"));
    AddAction(kCmdOpenImage, tr("Open Card &Image…"));
    AddAction(kCmdExit, tr("E&xit"));
    AddAction(kCmdCut, tr("Cu&t"), ":/icons/cut.png", QKeySequence(Qt::CTRL | Qt::Key_X));
    AddAction(kCmdCopy, tr("&Copy"), ":/icons/copy.png", QKeySequence(Qt::CTRL | Qt::Key_C));
    AddAction(kCmdPaste, tr("&Paste"), ":/icons/paste.png", QKeySequence(Qt::CTRL | Qt::Key_V));
    // All three shortcuts trigger the same action; its handler reads Shift at trigger time, so
    // Shift+Delete calls DeleteEntries(true), while plain Delete and Ctrl+D call it with false.
    AddAction(kCmdDelete, tr("&Delete"), ":/icons/delete.png")
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_D), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                        QKeySequence(Qt::Key_Delete)});
    // Backspace and Alt+Up both go up one folder.
    AddAction(kCmdParentFolder, tr("&Up One Folder"))
        ->setShortcuts({QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)});
    AddAction(kCmdSelectAll, tr("Select &All"), {}, QKeySequence(Qt::CTRL | Qt::Key_A));
    auto* modes = new QActionGroup(this);
    // The order here must match ViewMode's enumerators: the index i is cast to ViewMode in the
    // toggled handler, e.g. i = 3 gives Details, and SetViewMode maps the mode back through the
    // same order.
    const std::pair<int, QString> modeActions[] = {{kCmdLargeIcons, tr("Lar&ge Icons")},
                                                   {kCmdSmallIcons, tr("S&mall Icons")},
                                                   {kCmdList, tr("&List")},
                                                   {kCmdDetails, tr("&Details")}};
    const QString modeIcons[] = {":/icons/largeicons.png", ":/icons/smallicons.png", ":/icons/list.png",
                                 ":/icons/details.png"};
    for (std::size_t i = 0; i < 4; ++i) {
        QAction* a = AddAction(modeActions[i].first, modeActions[i].second, modeIcons[i]);
        a->setCheckable(true);
        // The exclusive group unchecks the other actions; their toggled(false) is ignored, so only
        // the newly checked action calls SetViewMode.
        modes->addAction(a);
        // However it gets checked: the menu, the toolbar, or an assistive
        // tool toggling the toolbar button.
        connect(a, &QAction::toggled, this, [this, i](bool on) {
            // SetViewMode checks this same action again; as it is already checked, that emits no
            // further toggled, so there is no loop.
            if (on) SetViewMode(static_cast<ViewMode>(i));
        });
    }
    // Checking Details here fires its toggled handler and SetViewMode(Details) on files_ and
    // recorderList_, so both must exist before BuildActions runs, as the connection to
    // files_->Selection() below also requires.
    actions_[kCmdDetails]->setChecked(true);
    AddAction(kCmdRefresh, tr("&Refresh"), ":/icons/refresh.png", QKeySequence(Qt::Key_F5));
    AddAction(kCmdToolBar, tr("&Toolbar"))->setCheckable(true);
    AddAction(kCmdStatusBar, tr("&Status Bar"))->setCheckable(true);
    AddAction(kCmdAbout, tr("&About Murmex PLUS…"));
    AddAction(kCmdNextPane, tr("Next Pane"), {}, QKeySequence(Qt::Key_F6));
    AddAction(kCmdPrevPane, tr("Previous Pane"), {}, QKeySequence(Qt::SHIFT | Qt::Key_F6));
    // The toggled handlers for these two are connected only further down, so checking them here
    // calls neither toolBar_ nor the status bar.
    actions_[kCmdToolBar]->setChecked(true);
    actions_[kCmdStatusBar]->setChecked(true);

    connect(actions_[kCmdExit], &QAction::triggered, this, &QWidget::close);
    // Refresh posts two notifications, one for the tree and one for the recorder list.
    connect(actions_[kCmdRefresh], &QAction::triggered, this, [this] {
        Post(kNotifyRefreshTree);
        Post(kNotifyRecorderListChanged);
    });
    connect(actions_[kCmdToolBar], &QAction::toggled, this, [this](bool on) { toolBar_->setVisible(on); });
    connect(actions_[kCmdStatusBar], &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    connect(actions_[kCmdAbout], &QAction::triggered, this, &CMainFrame::About);
    connect(actions_[kCmdNextPane], &QAction::triggered, this, [this] { NextPane(1); });
    connect(actions_[kCmdPrevPane], &QAction::triggered, this, [this] { NextPane(-1); });
    // Acts on whichever list pane has focus; the file pane also recomputes its selection facts,
    // which the Convert commands depend on. With the tree focused it does nothing.
    connect(actions_[kCmdSelectAll], &QAction::triggered, this, [this] {
        if (files_->HasFocus()) {
            files_->SelectAll();
            files_->RecomputeFacts();
        } else if (recorderList_->HasFocus()) {
            recorderList_->SelectAll();
        }
    });
    connect(actions_[kCmdConvertToWave], &QAction::triggered, this,
            [this] { ConvertRows(files_->SelectedRows(), ConvertKind::ToWave); });
    connect(actions_[kCmdConvertToMxd], &QAction::triggered, this,
            [this] { ConvertRows(files_->SelectedRows(), ConvertKind::ToMxd); });
    connect(actions_[kCmdEncodeWithLibrary], &QAction::triggered, this, &CMainFrame::EncodeWithLibrary);
    connect(actions_[kCmdOpenImage], &QAction::triggered, this, [this] {
        // The dialog starts at the "LastImage" setting; the translated label is followed by the
        // pattern itself, so the filter stays valid in any language. A cancelled dialog returns an
        // empty path, which is ignored.
        const QString path = QFileDialog::getOpenFileName(this, {}, QSettings().value("LastImage").toString(),
                                                          tr("Murmex Test Mode file(*.tmf)") + " (*.tmf)");
        if (!path.isEmpty()) ConnectImage(path);
    });
    connect(actions_[kCmdOpen], &QAction::triggered, this, [this] {
        // As a double click opens them: MXD files in the player.
        for (int row : files_->SelectedRows())
            if (!files_->IsFolderRow(row)) OpenFile(row);
    });
    connect(actions_[kCmdNewFolder], &QAction::triggered, this, &CMainFrame::NewFolder);
    connect(actions_[kCmdParentFolder], &QAction::triggered, this, &CMainFrame::EnterParentFolder);
    connect(actions_[kCmdCut], &QAction::triggered, this, [this] { PutOnClipboard(views::ClipboardAction::Cut); });
    connect(actions_[kCmdCopy], &QAction::triggered, this, [this] { PutOnClipboard(views::ClipboardAction::Copy); });
    connect(actions_[kCmdPaste], &QAction::triggered, this, &CMainFrame::Paste);
    // Shift is read from the current keyboard state, not from the triggering event, so the menu
    // and toolbar honour it too.
    connect(actions_[kCmdDelete], &QAction::triggered, this,
            [this] { DeleteEntries(QApplication::keyboardModifiers() & Qt::ShiftModifier); });
    // Command states are refreshed on focus changes, clipboard changes, selection changes and fact
    // changes, and before each menu opens.
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::UpdateCommands);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::UpdateCommands);
    connect(files_->Selection(), &QItemSelectionModel::selectionChanged, this, &CMainFrame::UpdateCommands);
    connect(files_, &CFileListView::FactsChanged, this, &CMainFrame::UpdateCommands);
}

void CMainFrame::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QMenu* directory = file->addMenu(tr("Directory"));
    directory->addAction(actions_[kCmdNewFolder]);
    directory->addAction(actions_[kCmdParentFolder]);
    QMenu* filePopup = file->addMenu(tr("File"));
    for (int id : {kCmdOpen, kCmdConvertToWave, kCmdConvertToMxd, kCmdEncodeWithLibrary})
        filePopup->addAction(actions_[id]);
    file->addSeparator();
    file->addAction(actions_[kCmdOpenImage]);
    file->addSeparator();
    file->addAction(actions_[kCmdExit]);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    for (int id : {kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete}) edit->addAction(actions_[id]);
    edit->addSeparator();
    edit->addAction(actions_[kCmdSelectAll]);
    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->addAction(actions_[kCmdToolBar]);
    view->addAction(actions_[kCmdStatusBar]);
    view->addSeparator();
    for (int id : {kCmdLargeIcons, kCmdSmallIcons, kCmdList, kCmdDetails}) view->addAction(actions_[id]);
    view->addSeparator();
    view->addAction(actions_[kCmdRefresh]);
    view->addSeparator();
    nameEncoding_ = new NameEncodingMenu(this);
    view->addMenu(nameEncoding_);
    // A new codec posts the same recorder-list notification that Refresh posts.
    connect(nameEncoding_, &NameEncodingMenu::CodecChanged, this, [this] { Post(kNotifyRecorderListChanged); });
    view->addSeparator();
    view->addAction(actions_[kCmdNextPane]);
    view->addAction(actions_[kCmdPrevPane]);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(actions_[kCmdAbout]);
    // Enabled states depend on focus and selection, so each menu refreshes them just before it
    // shows.
    for (QMenu* menu : {file, filePopup, directory, edit, view, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);

    // Menu 153: the PC panes' right-click popups.
    const auto popup = [this](const QString& name, std::initializer_list<int> ids) {
        auto* menu = new QMenu(name, this);
        menu->setObjectName(name);
        for (int id : ids) {
            if (id)
                menu->addAction(actions_[id]);
            else
                menu->addSeparator();
        }
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
        return menu;
    };
    // The popups share their QAction objects with the menu bar, so the states set by
    // UpdateCommands hold in both.
    filePopup_ = popup("File", {kCmdOpen, kCmdConvertToWave, kCmdConvertToMxd, kCmdEncodeWithLibrary, 0, kCmdCut,
                                kCmdCopy, kCmdPaste, kCmdDelete, 0, kCmdSelectAll, kCmdRefresh});
    folderPopup_ = popup("Folder", {kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete, 0, kCmdSelectAll, kCmdRefresh});
    directoryPopup_ = popup("Directory", {kCmdNewFolder, 0, kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete, 0, kCmdSelectAll,
                                          kCmdRefresh});
    connect(tree_, &CDirTreeView::ContextMenuAt, this, [this](const QPoint& at) { directoryPopup_->popup(at); });
    // Empty space or a volume listing gets the directory popup, a folder row the folder popup; for
    // a file row the facts are recomputed first, so the Convert entries match the selection when
    // UpdateCommands runs on show.
    connect(files_, &ListPane::ContextMenuAt, this, [this](int row, const QPoint& at) {
        if (row < 0 || files_->ShowsVolumes()) {
            directoryPopup_->popup(at);
        } else if (files_->IsFolderRow(row)) {
            folderPopup_->popup(at);
        } else {
            files_->RecomputeFacts();
            filePopup_->popup(at);
        }
    });
}

void CMainFrame::BuildToolBar() {
    toolBar_ = addToolBar(tr("Toolbar"));
    toolBar_->setObjectName("128");
    toolBar_->setMovable(false);
    for (int id : {kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete}) toolBar_->addAction(actions_[id]);
    toolBar_->addSeparator();
    for (int id : {kCmdLargeIcons, kCmdSmallIcons, kCmdList, kCmdDetails}) toolBar_->addAction(actions_[id]);
    toolBar_->addSeparator();
    toolBar_->addAction(actions_[kCmdRefresh]);
    // Buttons are named by their action text without mnemonic markers, e.g. "Cu&t" becomes "Cut",
    // so a screen reader reads a plain name.
    for (QAction* a : toolBar_->actions())
        if (QWidget* button = toolBar_->widgetForAction(a)) button->setAccessibleName(a->text().remove('&'));
}

// Both panes switch together, and the matching menu and toolbar action is checked: mode List (2)
// picks kCmdList.
void CMainFrame::SetViewMode(ViewMode mode) {
    files_->SetViewMode(mode);
    recorderList_->SetViewMode(mode);
    const int ids[] = {kCmdLargeIcons, kCmdSmallIcons, kCmdList, kCmdDetails};
    actions_[ids[static_cast<int>(mode)]]->setChecked(true);
}

void CMainFrame::NextPane(int step) {
    // The cycle order is tree, file view, connect button, recorder view; slot 2 also counts as
    // focused when focus is anywhere inside iconMenu_.
    QWidget* panes[] = {tree_, files_->CurrentView(), iconMenu_->ConnectButton(),
                        recorderList_->CurrentView()};
    // If no pane has focus, the cycle starts from the tree, so F6 goes to the file view.
    int at = 0;
    for (int i = 0; i < 4; ++i)
        if (panes[i]->hasFocus() || (i == 2 && iconMenu_->isAncestorOf(focusWidget()))) at = i;
    for (int k = 1; k <= 4; ++k) {
        // Adding 8 keeps the operand non-negative for step -1: from at = 0 with k = 1, (0 - 1 + 8)
        // % 4 = 3, the recorder view. Hidden or disabled panes are skipped; k = 4 returns to the
        // starting pane, and if none qualifies, focus stays as it is.
        QWidget* next = panes[(at + step * k + 8) % 4];
        if (next->isEnabled() && next->isVisible()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void CMainFrame::About() {
    QMessageBox box(this);
    box.setObjectName("100");
    box.setWindowTitle(tr("About Murmex PLUS"));
    box.setIconPixmap(QIcon(":/icons/app.png").pixmap(32, 32));
    // The headline is the text table's version format filled with the program name and the file
    // version.
    box.setText(Q(FormatText(text::kVersionFormat, "Murmex PLUS", kFileVersionText)));
    box.setInformativeText(tr("Copyright (C) the Murmex developers. GPL-3.0-or-later.\nProduct version %1")
                               .arg(kProductVersionText));
    box.exec();
}

void CMainFrame::UpdateCommands() {
    // While MainEnabled() is false, the commands keep their current states.
    if (!MainEnabled()) return;
    const bool treeFocus = tree_->hasFocus();
    const bool filesFocus = files_->HasFocus();
    const bool recorderFocus = recorderList_->HasFocus();
    const bool folderSet = !currentFolder_.isEmpty();
    const bool anySelected = !files_->SelectedRows().empty();
    const std::uint32_t facts = files_->SelectionFacts();
    // Cut, Copy and Delete share one rule: not in the recorder pane, a folder open, no label being
    // edited, and either a selection or tree focus; e.g. a focused tree with nothing selected
    // still enables them.
    const bool cutCopy = !recorderFocus && folderSet && !files_->EditingLabel() && (anySelected || treeFocus);
    actions_[kCmdCut]->setEnabled(cutCopy);
    actions_[kCmdCopy]->setEnabled(cutCopy);
    actions_[kCmdDelete]->setEnabled(cutCopy);
    // Paste needs only files on the clipboard and no recorder focus; an open folder is not
    // required.
    actions_[kCmdPaste]->setEnabled(!recorderFocus && ClipboardHasFiles());
    actions_[kCmdNewFolder]->setEnabled(folderSet);
    actions_[kCmdParentFolder]->setEnabled(folderSet && !files_->EditingLabel());
    actions_[kCmdOpen]->setEnabled(filesFocus && folderSet && anySelected);
    // The facts bitmask decides the conversions: to WAVE needs the kSelectedMxd bit, to MXD the
    // kSelectedWav bit.
    actions_[kCmdConvertToWave]->setEnabled(filesFocus && folderSet && anySelected && (facts & views::kSelectedMxd));
    actions_[kCmdConvertToMxd]->setEnabled(filesFocus && folderSet && anySelected && (facts & views::kSelectedWav));
    // Tree focus disables Select All, in line with its handler doing nothing then.
    actions_[kCmdSelectAll]->setEnabled(filesFocus || recorderFocus);
}

}  // namespace murmex::ui
