// The commands follow the selection however it is made: mouse, keys, empty
// space, an assistive tool working on the selection model, and the
// clipboard whoever changes it. One table: a way of selecting, then the
// enabled state of every command it touches.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <functional>

#include "CFileListView.h"
#include "CIconMenu.h"
#include "CMainFrame.h"
#include "CVRListView.h"
#include "UiIds.h"
#include "UiTestSupport.h"

using namespace murmex;
using namespace murmex::ui;

namespace {

using test::Bench;
using test::ClickRow;

// The commands' states as one text, "1" enabled and "0" not, in the order
// ToVr ToPC Delete(button) ConvertToWave ConvertToMxd Paste Cut.
QString States(CMainFrame& f) {
    // Reads three buttons and four actions in the fixed order that the table's state strings use;
    // reordering these breaks every expected string.
    const bool states[] = {f.IconMenu()->ToVrButton()->isEnabled(),       f.IconMenu()->ToPcButton()->isEnabled(),
                           f.IconMenu()->DeleteButton()->isEnabled(),     f.Action(kCmdConvertToWave)->isEnabled(),
                           f.Action(kCmdConvertToMxd)->isEnabled(),       f.Action(kCmdPaste)->isEnabled(),
                           f.Action(kCmdCut)->isEnabled()};
    QString text;
    for (bool on : states) text += on ? '1' : '0';
    return text;
}

// Clicks 10 pixels in from the left and 5 above the viewport's bottom, below the few rows, so the
// click lands on no item.
void ClickEmptySpace(ListPane& pane) {
    QTreeView* view = pane.DetailsView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(10, view->viewport()->height() - 5));
}

// Sends the key to the pane's current view, which handles the arrows and shortcuts for that pane.
void Key(ListPane& pane, int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(pane.CurrentView(), static_cast<Qt::Key>(key), modifiers);
}

}  // namespace

class CommandStateTest : public QObject {
    Q_OBJECT
private slots:
    // Test mode points QStandardPaths at test locations, so the run leaves the user's own settings
    // alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // One bench with three messages on the card and four entries in the PC folder serves every row
    // of the table, each run from the same neutral state.
    void CommandsFollowEveryWayOfSelecting() {
        Bench b(3);
        // Three small files and one folder give one entry of each kind: a WAVE file, an mxd file,
        // a file of neither type and a folder.
        for (const char* name : {"a.wav", "b.mxd", "c.txt"}) test::WriteFileBytes(b.pc.File(name), test::Pattern(100, 1));
        QDir().mkpath(QString::fromStdString(b.pc.File("sub")));
        QVERIFY(b.Connect());
        CMainFrame& f = b.frame;
        // The recorder list must show all three messages before rows are picked from it. Refresh
        // makes the files written after the window opened appear.
        QTRY_COMPARE(f.RecorderList()->Model()->rowCount(), 3);
        f.Files()->Refresh();
        QTRY_COMPARE(f.Files()->Model()->rowCount(), 4);  // sub, a.wav, b.mxd, c.txt
        CFileListView& files = *f.Files();
        CVRListView& recorder = *f.RecorderList();
        const auto row = [&](const char* name) { return files.RowOfName(name); };

        // Each row pairs a way of selecting with the expected States text. For "click a wav file",
        // "1000101" means ToVr, ConvertToMxd and Cut are on and everything else is off. A folder
        // alone enables only Cut, and a recorder selection enables only ToPC and Delete.
        const struct {
            const char* way;
            std::function<void()> select;
            const char* states;  // ToVr ToPC Delete ToWave ToMxd Paste Cut
        } table[] = {
            {"click a wav file", [&] { ClickRow(files, row("a.wav")); }, "1000101"},
            {"shift+click down to the mxd file",
             [&] {
                 ClickRow(files, row("a.wav"));
                 ClickRow(files, row("b.mxd"), Qt::ShiftModifier);
             },
             "1001101"},
            {"shift+down from the wav file",
             [&] {
                 ClickRow(files, row("a.wav"));
                 Key(files, Qt::Key_Down, Qt::ShiftModifier);
             },
             "1001101"},
            {"up from the wav file onto the folder",
             [&] {
                 ClickRow(files, row("a.wav"));
                 Key(files, Qt::Key_Up);
             },
             "0000001"},
            {"down from the folder onto the wav file",
             [&] {
                 ClickRow(files, row("sub"));
                 Key(files, Qt::Key_Down);
             },
             "1000101"},
            {"ctrl+a in the file list",
             [&] {
                 // Ctrl+A selects all four entries, folder included, and must give the same states
                 // as the wav and mxd shift selection.
                 files.CurrentView()->setFocus();
                 Key(files, Qt::Key_A, Qt::ControlModifier);
             },
             "1001101"},
            {"click on empty space",
             [&] {
                 // A row is selected first, so the test sees the empty-space click clear it.
                 ClickRow(files, row("a.wav"));
                 ClickEmptySpace(files);
             },
             "0000000"},
            {"an assistive tool selects the text file",
             [&] {
                 files.CurrentView()->setFocus();
                 // Selecting straight through the selection model, with no mouse or key event,
                 // must update the commands too.
                 files.Selection()->select(files.Model()->index(row("c.txt"), 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
             },
             "1000001"},
            {"click a message", [&] { ClickRow(recorder, 0); }, "0110000"},
            {"shift+down in the recorder list",
             [&] {
                 ClickRow(recorder, 0);
                 Key(recorder, Qt::Key_Down, Qt::ShiftModifier);
             },
             "0110000"},
            {"ctrl+a in the recorder list",
             [&] {
                 recorder.CurrentView()->setFocus();
                 Key(recorder, Qt::Key_A, Qt::ControlModifier);
             },
             "0110000"},
            {"click on the recorder list's empty space",
             [&] {
                 ClickRow(recorder, 0);
                 ClickEmptySpace(recorder);
             },
             "0000000"},
            {"an assistive tool selects a message",
             [&] {
                 recorder.CurrentView()->setFocus();
                 // Select without Clear adds to the current selection; the loop cleared both lists
                 // beforehand, so only row 1 ends up selected.
                 recorder.Selection()->select(recorder.Model()->index(1, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
             },
             "0110000"},
            {"copy, then the selection goes",
             [&] {
                 ClickRow(files, row("c.txt"));
                 Key(files, Qt::Key_C, Qt::ControlModifier);
                 // Once the selection is cleared, only Paste stays enabled, because the clipboard
                 // still holds the copied file.
                 files.Selection()->clearSelection();
             },
             "0000010"},
            {"cut",
             [&] {
                 ClickRow(files, row("c.txt"));
                 // Cut leaves the file selected, so Paste turns on alongside the selection's own
                 // commands.
                 Key(files, Qt::Key_X, Qt::ControlModifier);
             },
             "1000011"},
            {"another program puts text on the clipboard after a copy",
             [&] {
                 ClickRow(files, row("c.txt"));
                 Key(files, Qt::Key_C, Qt::ControlModifier);
                 // Text from another program replaces the copied file, so Paste turns off while
                 // the selected file keeps its commands.
                 QApplication::clipboard()->setText("words");
             },
             "1000001"},
            {"another program puts files on the clipboard",
             [&] {
                 files.CurrentView()->setFocus();
                 // The clipboard takes ownership of the QMimeData, so it is not deleted here. A
                 // file list placed from outside still enables Paste.
                 auto* data = new QMimeData;
                 data->setData("text/uri-list", QByteArray("file:///etc/hostname\r\n"));
                 QApplication::clipboard()->setMimeData(data);
             },
             "0000010"},
        };
        // Each row starts from the same state, so its result depends only on its own steps.
        // Waiting for "0000000" confirms the reset has taken effect before selecting.
        for (const auto& r : table) {
            // Nothing selected, nothing on the clipboard, the file list focused.
            QApplication::clipboard()->clear();
            files.Selection()->clearSelection();
            recorder.Selection()->clearSelection();
            QApplication::setActiveWindow(&f);
            QTRY_VERIFY(QApplication::activeWindow() == &f);
            files.CurrentView()->setFocus();
            QTRY_VERIFY(files.HasFocus());
            QTRY_COMPARE(States(f), QString("0000000"));
            r.select();
            // The states are polled for up to 1 s. A failure names the way of selecting and the
            // states actually seen.
            QTRY_VERIFY2_WITH_TIMEOUT(States(f) == r.states, qPrintable(QString(r.way) + ": " + States(f)), 1000);
        }
        // user.boxes must stay empty: no row may have raised a message box.
        QCOMPARE(b.user.boxes, QStringList());
    }
};

QTEST_MAIN(CommandStateTest)
#include "command_state_test.moc"
