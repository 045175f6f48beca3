// The main window as it opens: panes, widths, caption, commands and their
// keys, view modes, the models' invariants, the accessible names, the
// settings it keeps and the text-to-speech pad beside it.
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QSplitter>
#include <QStandardPaths>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <filesystem>
#include <fstream>

#include "CDirTreeView.h"
#include "CFileListView.h"
#include "CIconMenu.h"
#include "CMainFrame.h"
#include "CVRListView.h"
#include "FolderTreeModel.h"
#include "UiIds.h"
#include "UiTestSupport.h"

using namespace murmex;
using namespace murmex::ui;

// Each private slot is one QtTest case, and they run in the order written. Several cases change
// the current directory, the environment or the stored settings, so a case that changes one must
// put it back or leave it harmless for the cases after it.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every case. Test mode moves the standard locations away from the user's
    // own, and clearing the settings then makes each case open the window with its default size,
    // pane widths and view mode.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings().clear();
    }

    // The temporary folder becomes the current directory, so the caption and the file list have a
    // known folder to name. The command column keeps a fixed 64 pixels, and the other three panes
    // share the rest equally. For a 1064-pixel splitter that is (1064 - 64) / 3 = 333 each, with
    // up to 4 pixels allowed for handles and rounding.
    void PanesSitSideBySideWithTheirWidthsAndTheCaptionNamesTheFolder() {
        test::TempDir dir;
        QDir::setCurrent(QString::fromStdString(dir.Path()));
        CMainFrame frame;
        frame.resize(1064, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QSplitter* s = frame.Splitter();
        // The expected order, left to right, is folder tree, file list, command column, recorder
        // list.
        QCOMPARE(s->count(), 4);
        QCOMPARE(s->widget(0), static_cast<QWidget*>(frame.Tree()));
        QCOMPARE(s->widget(1), static_cast<QWidget*>(frame.Files()));
        QCOMPARE(s->widget(2), static_cast<QWidget*>(frame.IconMenu()));
        QCOMPARE(s->widget(3), static_cast<QWidget*>(frame.RecorderList()));
        const QList<int> sizes = s->sizes();
        QCOMPARE(sizes[2], 64);
        const int third = (s->width() - 64) / 3;
        for (int i : {0, 1, 3}) QVERIFY2(std::abs(sizes[i] - third) <= 4, qPrintable(QString::number(sizes[i])));
        // QTRY_COMPARE polls until the value matches or a timeout passes, so the caption and the
        // listing may arrive after show() returns.
        QTRY_COMPARE(frame.windowTitle(), QString::fromStdString(dir.Folder()) + " - Murmex PLUS");
        // The file list shows the start folder.
        QTRY_COMPARE(frame.Files()->Folder(), QByteArray::fromStdString(dir.Folder()));
    }

    // Each transfer button must have a key, and its tooltip must quote that key as the platform
    // spells it. StrongFocus lets the button take the focus by both Tab and click.
    void ToVrAndToPcHaveKeysNamedInTheirTooltipsAndTakeTheFocus() {
        CMainFrame frame;
        for (QToolButton* b : {frame.IconMenu()->ToVrButton(), frame.IconMenu()->ToPcButton()}) {
            QVERIFY(!b->shortcut().isEmpty());
            QVERIFY2(b->toolTip().contains(b->shortcut().toString(QKeySequence::NativeText)), qPrintable(b->toolTip()));
            QCOMPARE(b->focusPolicy(), Qt::StrongFocus);
        }
    }

    // Each command id must resolve to an action that carries the listed key. The test uses
    // shortcuts().contains() because an action may hold several keys, as Delete does with both
    // Ctrl+D and Shift+Del.
    void CommandsCarryTheirNumbersAndKeys() {
        CMainFrame frame;
        const struct {
            int id;
            QKeySequence keys;
        } table[] = {
            {kCmdSelectAll, QKeySequence("Ctrl+A")}, {kCmdCopy, QKeySequence("Ctrl+C")},
            {kCmdDelete, QKeySequence("Ctrl+D")},    {kCmdOpen, QKeySequence("Ctrl+O")},
            {kCmdPaste, QKeySequence("Ctrl+V")},     {kCmdCut, QKeySequence("Ctrl+X")},
            {kCmdNextPane, QKeySequence("F6")},      {kCmdPrevPane, QKeySequence("Shift+F6")},
        };
        for (const auto& row : table) {
            QAction* a = frame.Action(row.id);
            QVERIFY2(a, qPrintable(QString::number(row.id)));
            QVERIFY2(a->shortcuts().contains(row.keys), qPrintable(QString::number(row.id)));
        }
        QVERIFY(frame.Action(kCmdDelete)->shortcuts().contains(QKeySequence("Shift+Del")));
        // Toolbar 128: Cut, Copy, Paste, Delete | four modes | Refresh.
        auto* bar = frame.findChild<QToolBar*>("128");
        QVERIFY(bar);
        QList<int> ids;
        for (QAction* a : bar->actions()) ids << (a->isSeparator() ? 0 : a->data().toInt());
        QCOMPARE(ids, (QList<int>{kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete, 0, kCmdLargeIcons, kCmdSmallIcons,
                                  kCmdList, kCmdDetails, 0, kCmdRefresh}));
    }

    // The two files give two rows, and row 1 is selected before any switch. Large icons uses
    // QListView's IconMode, small icons and list both use ListMode, and details uses the tree
    // view. Both panes must follow every mode, and row 1 must stay the only selected row after
    // each switch.
    void ViewModesSwitchBothListsAndKeepTheSelection() {
        test::TempDir dir;
        for (const char* name : {"a.txt", "b.txt"}) test::WriteFileBytes(dir.File(name), {1, 2, 3});
        QDir::setCurrent(QString::fromStdString(dir.Path()));
        CMainFrame frame;
        frame.show();
        QTRY_COMPARE(frame.Files()->Model()->rowCount(), 2);
        frame.Files()->SelectRow(1, true);
        const struct {
            int id;
            bool details;
            QListView::ViewMode iconMode;
        } table[] = {{kCmdLargeIcons, false, QListView::IconMode},
                     {kCmdSmallIcons, false, QListView::ListMode},
                     {kCmdList, false, QListView::ListMode},
                     {kCmdDetails, true, QListView::ListMode}};
        for (const auto& row : table) {
            frame.Action(row.id)->trigger();
            QVERIFY(frame.Action(row.id)->isChecked());
            for (ListPane* pane : {static_cast<ListPane*>(frame.Files()), static_cast<ListPane*>(frame.RecorderList())}) {
                QCOMPARE(pane->CurrentView() == pane->DetailsView(), row.details);
                // The icon view's mode is only checked outside details, where that view is the one
                // shown.
                if (!row.details) QCOMPARE(pane->IconView()->viewMode(), row.iconMode);
            }
            QCOMPARE(frame.Files()->SelectedRows(), std::vector<int>{1});
        }
    }

    // The folder listed by OpenPath holds one folder and one file, so two rows are expected. The
    // popup is found by object name. "Folder" should open over the folder row, "File" over the
    // file row, and "Directory" over empty space near the viewport's lower left corner.
    void RightClicksOpenThePopupOfWhatIsUnderThePointer() {
        test::TempDir dir;
        QDir().mkpath(QString::fromStdString(dir.File("folder")));
        test::WriteFileBytes(dir.File("file.wav"), {1});
        CMainFrame frame;
        frame.OpenPath(QString::fromStdString(dir.Path()));
        frame.show();
        QTRY_COMPARE(frame.Files()->Model()->rowCount(), 2);
        QTreeView* view = frame.Files()->DetailsView();
        const auto rightClick = [&](const QPoint& at) {
            // The event carries both the viewport-local point and its global position. It is sent
            // to the viewport, because item views take their mouse events there.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &event);
        };
        const struct {
            QPoint at;
            const char* popup;
        } table[] = {
            {view->visualRect(frame.Files()->Model()->index(frame.Files()->RowOfName("folder"), 0)).center(), "Folder"},
            {view->visualRect(frame.Files()->Model()->index(frame.Files()->RowOfName("file.wav"), 0)).center(), "File"},
            {QPoint(5, view->viewport()->height() - 5), "Directory"},
        };
        for (const auto& row : table) {
            rightClick(row.at);
            auto* popup = frame.findChild<QMenu*>(row.popup);
            QVERIFY(popup);
            QTRY_VERIFY2(popup->isVisible(), row.popup);
            // Hiding each popup leaves no menu open when the next click is sent.
            popup->hide();
        }
    }

    // The testers are attached before show(), so they see every row signal that the first listing
    // emits. Any broken model rule fails the case through QtTest. After y.txt is added and x.wav
    // is removed, a refresh still gives two rows: "sub" and "y.txt".
    void ModelsKeepTheirInvariantsThroughListingAndRefresh() {
        test::TempDir dir;
        QDir().mkpath(QString::fromStdString(dir.File("sub/deeper")));
        test::WriteFileBytes(dir.File("x.wav"), {1});
        QDir::setCurrent(QString::fromStdString(dir.Path()));
        CMainFrame frame;
        QAbstractItemModelTester files(frame.Files()->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester recorder(frame.RecorderList()->Model(),
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
        frame.show();
        QTRY_COMPARE(frame.Files()->Model()->rowCount(), 2);
        test::WriteFileBytes(dir.File("y.txt"), {1, 2});
        std::filesystem::remove(dir.File("x.wav"));
        frame.Files()->Refresh();
        QCOMPARE(frame.Files()->Model()->rowCount(), 2);
        QVERIFY(frame.Files()->RowOfName("y.txt") >= 0);
        // The folder tree over one volume of its own (the machine's whole
        // tree is too deep for the tester's walk).
        FolderTreeModel folders(nullptr, {QByteArray::fromStdString(dir.Path())});
        QAbstractItemModelTester tree(&folders, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex deeper = folders.Reveal(QByteArray::fromStdString(dir.File("sub/deeper/")));
        QCOMPARE(folders.PathOf(deeper), QByteArray::fromStdString(dir.File("sub/deeper/")));
        QVERIFY(!folders.hasChildren(deeper));
        QVERIFY(folders.hasChildren(deeper.parent()));
        QDir().mkpath(QString::fromStdString(dir.File("sub/deeper/new")));
        folders.Reload(deeper);
        QVERIFY(folders.hasChildren(deeper));
        // A card image with three messages. Refresh must end with the same three rows.
        test::CardWithMessages card(0xFF000021, 3);
        QVERIFY(frame.ConnectImage(QString::fromStdString(card.image)));
        QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 3);
        frame.Action(kCmdRefresh)->trigger();
        QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 3);
    }

    // The window is shown and exposed before the check, so the named controls are the ones a user
    // actually meets. Every name in the list must belong to some widget.
    void NoControlAUserReadsOrClicksIsUnnamed() {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY2(test::UnnamedWidgets(&frame).isEmpty(), qPrintable(test::UnnamedWidgets(&frame).join(", ")));
        const QStringList expected = {"PC Folders", "PC Files", "Recorder", "Connect", "Folder", "ToVr",
                                      "ToPC",       "Delete",   "Status"};
        for (const QString& name : expected) {
            bool found = false;
            // The loop has no early exit. "found" stays true once any widget matches.
            for (QWidget* w : frame.findChildren<QWidget*>()) found = found || w->accessibleName() == name;
            QVERIFY2(found, qPrintable(name));
        }
        test::ShownDialogs dialogs;
        for (QWidget* dialog : dialogs.All())
            QVERIFY2(test::UnnamedWidgets(dialog).isEmpty(), qPrintable(test::UnnamedWidgets(dialog).join(", ")));
        // The dialogs from ShownDialogs must carry these names between them, for example the
        // progress fields, the two wave format names and the SP and LP choices.
        const QStringList dialogNames = {"File Size", "Transfer Rate", "Elapsed", "Est. Time", "Percent", "Progress",
                                         "Cancel",    "Stage",         "Step",    "In Wave Format Name",
                                         "Out Wave Format Name", "SP", "LP", "OK"};
        for (const QString& name : dialogNames) {
            bool found = false;
            for (QWidget* dialog : dialogs.All())
                for (QWidget* w : dialog->findChildren<QWidget*>()) found = found || w->accessibleName() == name;
            QVERIFY2(found, qPrintable(name));
        }
    }

    // Three messages are on the card and two files are on the computer. For both folder entries,
    // the combo box must report "Folder" as its name and the current entry as its value. Going
    // back to entry 0, the test then waits for the three messages again before checking the views.
    void ScreenReadersMeetTheFolderBoxByItsLabelAndEachRowOnce() {
        test::Bench b(3);
        test::WriteFileBytes(b.pc.File("notes.txt"), {'n'});
        test::WriteFileBytes(b.pc.File("plan.txt"), {'p'});
        QVERIFY(b.Connect());
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 3);
        b.frame.Files()->Refresh();
        QComboBox* box = b.frame.IconMenu()->FolderBox();
        for (int entry : {0, 1}) {
            box->setCurrentIndex(entry);
            QAccessibleInterface* folder = QAccessible::queryAccessibleInterface(box);
            QCOMPARE(folder->text(QAccessible::Name), QString("Folder"));
            QCOMPARE(folder->text(QAccessible::Value), box->currentText());
        }
        box->setCurrentIndex(0);
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 3);
        for (int mode : {kCmdLargeIcons, kCmdSmallIcons, kCmdList}) {
            // Switched as an assistive tool does: the toolbar button's toggle.
            QWidget* button = b.frame.findChild<QToolBar*>()->widgetForAction(b.frame.Action(mode));
            QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                QAccessibleActionInterface::toggleAction());
            QVERIFY(b.frame.Action(mode)->isChecked());
            for (ListPane* pane : {static_cast<ListPane*>(b.frame.Files()), static_cast<ListPane*>(b.frame.RecorderList())}) {
                QCOMPARE(pane->CurrentView(), static_cast<QAbstractItemView*>(pane->IconView()));
                QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane->IconView());
                const QStringList names = test::Column(*pane, 0);
                // One accessible child per row, each named by column 0, and indexOfChild must give
                // the same row back. This means every row is met exactly once.
                QCOMPARE(list->childCount(), names.size());
                for (int row = 0; row < names.size(); ++row) {
                    QAccessibleInterface* item = list->child(row);
                    QCOMPARE(item->role(), QAccessible::ListItem);
                    QCOMPARE(item->text(QAccessible::Name), names[row]);
                    QCOMPARE(list->indexOfChild(item), row);
                }
                // An assistive tool selects rows through the list's table.
                pane->Selection()->clearSelection();
                // last is the final row's index, e.g. 2 for three names. Only that row may end up
                // selected, and row 0 must not be.
                const int last = static_cast<int>(names.size()) - 1;
                QVERIFY(list->tableInterface()->selectRow(last));
                QCOMPARE(pane->SelectedRows(), std::vector<int>{last});
                QVERIFY(list->child(last)->state().selected);
                QVERIFY(!list->child(0)->state().selected);
            }
        }
    }

    // Both files are sent to a card that already holds one message, which makes three rows. The
    // long name is expected in the second row.
    void IconAndListModesShowWholeNames() {
        // A long name between short ones, on the card.
        test::Bench b(1);
        const QByteArray longName = "minutes of the quarterly planning meeting.txt", shortName = "zz.txt";
        for (const QByteArray& name : {longName, shortName}) test::WriteFileBytes(b.pc.File(name.toStdString()), {'m'});
        QVERIFY(b.Connect());
        QTRY_VERIFY(b.frame.Files()->RowOfName(shortName) >= 0);
        test::ClickRow(*b.frame.Files(), b.frame.Files()->RowOfName(longName));
        test::ClickRow(*b.frame.Files(), b.frame.Files()->RowOfName(shortName), Qt::ControlModifier);
        QTest::mouseClick(b.frame.IconMenu()->ToVrButton(), Qt::LeftButton);
        b.WaitForJob();
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 3);
        const QStringList names = test::Column(*b.frame.RecorderList(), 0);
        QCOMPARE(names[1], QString(longName));
        for (int mode : {kCmdLargeIcons, kCmdSmallIcons, kCmdList}) {
            b.frame.Action(mode)->trigger();
            QListView* view = b.frame.RecorderList()->IconView();
            // doItemsLayout lays the items out at once, so visualRect reflects the mode just
            // chosen.
            view->doItemsLayout();
            for (int row = 0; row < names.size(); ++row) {
                // Each item's rectangle must be at least as wide as its name measured in the
                // view's font.
                const int room = view->visualRect(b.frame.RecorderList()->Model()->index(row, 0)).width();
                const int needed = view->fontMetrics().horizontalAdvance(names[row]);
                QVERIFY2(room >= needed, qPrintable(QString("%1: %2 < %3").arg(names[row]).arg(room).arg(needed)));
            }
        }
    }

    // The window is made active and the test waits until it is, before any focus is given. The
    // ring counts as shown when the pixel two columns in from the left edge, halfway down, matches
    // the palette's highlight colour. A match means the sum of the red, green and blue differences
    // is below 24. The button must show no ring before it is focused by Tab, and a ring after.
    void TheCommandButtonsShowAFocusRing() {
        test::Desk d;
        QApplication::setActiveWindow(&d.frame);
        QTRY_VERIFY(QApplication::activeWindow() == &d.frame);
        QToolButton* connect = d.frame.IconMenu()->ConnectButton();
        const QColor ring = connect->palette().color(QPalette::Highlight);
        const auto ringShown = [&] {
            // The left edge, halfway down.
            const QColor c = connect->grab().toImage().pixelColor(2, connect->height() / 2);
            return std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) + std::abs(c.blue() - ring.blue()) < 24;
        };
        QVERIFY(!ringShown());
        connect->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(connect->hasFocus());
        QVERIFY(ringShown());
    }

    // The first window lives in its own scope, so it is closed and destroyed before the second one
    // reads the settings back. The sizes are read after setSizes(), because the splitter may
    // adjust the widths it was asked for.
    void ClosingKeepsTheGeometryThePaneWidthsAndTheViewMode() {
        QList<int> sizes;
        QSize size;
        {
            test::Desk d;
            d.frame.resize(1000, 640);
            d.frame.Action(kCmdList)->trigger();
            d.frame.Splitter()->setSizes({150, 500, 64, 286});
            sizes = d.frame.Splitter()->sizes();
            size = d.frame.size();
            d.frame.close();
        }
        test::Desk again;
        QCOMPARE(again.frame.size(), size);
        QCOMPARE(again.frame.Splitter()->sizes(), sizes);
        QCOMPARE(again.frame.Files()->Mode(), ViewMode::List);
        QVERIFY(again.frame.Action(kCmdList)->isChecked());
        QSettings().clear();  // the other tests start from the defaults
    }

    void TheTtsButtonFollowsThePadAndClosingTheWindowEndsIt() {
        test::TempDir tools;
        const std::string log = tools.File("log"), quit = tools.File("quit");
        const QByteArray programDir = qgetenv("MURMEX_PROGRAM_DIR");
        qputenv("MURMEX_PROGRAM_DIR", QByteArray::fromStdString(tools.Folder()));
        const auto button = [](CMainFrame& frame) { return frame.IconMenu()->findChild<QToolButton*>("1006"); };
        const auto logged = [&log] {
            std::ifstream in(log);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        {
            test::Desk without;
            QVERIFY(!button(without.frame)->isVisibleTo(&without.frame));
        }
        {
            std::ofstream(tools.File("Quipad")) << "#!/bin/sh\n"
                                                << "trap 'echo term >> " << log << "; exit 0' TERM\n"
                                                << "echo start >> " << log << "\n"
                                                << "while [ ! -e " << quit << " ]; do sleep 0.05; done\n"
                                                << "rm -f " << quit << "\n";
            // owner_all gives the owner read, write and execute rights, so the script can be run.
            std::filesystem::permissions(tools.File("Quipad"), std::filesystem::perms::owner_all);
            test::Desk d;
            QToolButton* tts = button(d.frame);
            QVERIFY(tts->isVisibleTo(&d.frame));
            QVERIFY(tts->isEnabled());
            QTest::mouseClick(tts, Qt::LeftButton);
            QVERIFY(!tts->isEnabled());  // one pad at a time
            QTRY_COMPARE(logged(), std::string("start\n"));
            // Creating the quit file ends the script's loop, and the script deletes the file as it
            // exits.
            std::ofstream(quit).put('q');
            QTRY_VERIFY_WITH_TIMEOUT(tts->isEnabled(), 3000);  // the pad closed by itself
            QTest::mouseClick(tts, Qt::LeftButton);
            QTRY_COMPARE(logged(), std::string("start\nstart\n"));
        }
        // The window is gone, and the pad was told to close with it.
        QTRY_COMPARE(logged(), std::string("start\nstart\nterm\n"));
        // The program folder variable is put back for the cases that follow.
        qputenv("MURMEX_PROGRAM_DIR", programDir);
    }
};

// QTEST_MAIN creates the application and runs the cases of MainWindowTest.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
