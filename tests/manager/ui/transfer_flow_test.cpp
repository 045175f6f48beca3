// The recorder buttons and the conversions as a user drives them: ToPC,
// ToVr, Delete, Cancel, a refused replace, sorting, and the conversions with
// their mode question and WAVE Convert window.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <filesystem>

#include "CFileListView.h"
#include "CIconMenu.h"
#include "CMainFrame.h"
#include "CVRListView.h"
#include "NameEncodingMenu.h"
#include "TransferProgressDialog.h"
#include "UiIds.h"
#include "UiTestSupport.h"

using namespace murmex;
using namespace murmex::ui;

namespace {

using test::Bench;
using test::ClickRow;
using test::Column;

// Clicks the file-list row of the given name, reporting the name when no such row exists.
void SelectFile(CMainFrame& frame, const QString& name) {
    const int row = frame.Files()->RowOfName(name.toUtf8());
    QVERIFY2(row >= 0, qPrintable(name));
    ClickRow(*frame.Files(), row);
}

}  // namespace

// Each test builds a Bench; Bench(n) shows as n rows in the recorder list once connected.
class TransferFlowTest : public QObject {
    Q_OBJECT
private slots:
    // Test-mode paths keep QSettings out of the user's own; clearing them starts without any
    // earlier choice, such as a code page.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings().clear();
    }

    void ToPcWritesTheSelectedMessagesIntoTheCurrentFolder() {
        Bench b(3);
        QVERIFY(b.Connect());
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 3);
        ClickRow(*b.frame.RecorderList(), 0);
        // Ctrl-click adds row 2 to row 0, so exactly two messages go to the PC.
        ClickRow(*b.frame.RecorderList(), 2, Qt::ControlModifier);
        QVERIFY(b.frame.IconMenu()->ToPcButton()->isEnabled());
        QTest::mouseClick(b.frame.IconMenu()->ToPcButton(), Qt::LeftButton);
        b.WaitForJob();
        QVERIFY(b.frame.MainEnabled());
        const QStringList names = Column(*b.frame.RecorderList(), 0);
        QTRY_VERIFY(b.frame.Files()->RowOfName(names[0].toUtf8()) >= 0);
        QVERIFY(b.frame.Files()->RowOfName(names[2].toUtf8()) >= 0);
        // The PC folder starts empty, so exactly those two files appear.
        QCOMPARE(b.frame.Files()->Model()->rowCount(), 2);
        QCOMPARE(b.user.boxes, QStringList());
    }

    void ARefusedReplaceKeepsTheFileAndCancelHoldsTheWindowUntilTheWorkerEnds() {
        Bench b(2);
        QVERIFY(b.Connect());
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 2);
        const QString first = Column(*b.frame.RecorderList(), 0)[0];
        test::WriteFileBytes(b.pc.File(first.toStdString()), {'k', 'e', 'e', 'p'});
        bool heldWhileRunning = false;
        // The question holds the worker: Cancel is clicked while it waits.
        b.user.onBox = [&](QWidget*) {
            // Cancel is clicked while the question is still open; at that moment the job must
            // still be running, the main window disabled, and the progress window hidden.
            b.frame.Progress()->CancelButton()->click();
            heldWhileRunning = b.frame.JobRunning() && !b.frame.MainEnabled() && !b.frame.Progress()->isVisible();
        };
        b.user.answers = {false};
        b.frame.RecorderList()->SelectAll();
        b.frame.IconMenu()->EnableRecorderSelection(true);
        QTest::mouseClick(b.frame.IconMenu()->ToPcButton(), Qt::LeftButton);
        b.WaitForJob();
        QVERIFY(heldWhileRunning);
        QCOMPARE(b.user.boxes.size(), 1);
        // The question names the file already there.
        QVERIFY(b.user.boxes[0].contains("already exists.\nDo you want to replace it?"));
        QCOMPARE(test::ReadFileBytes(b.pc.File(first.toStdString())), (test::Bytes{'k', 'e', 'e', 'p'}));
        // Cancelled before the second message.
        QVERIFY(!std::filesystem::exists(b.pc.File(Column(*b.frame.RecorderList(), 0)[1].toStdString())));
        // The window is enabled again once the worker has ended.
        QVERIFY(b.frame.MainEnabled());
    }

    // All four messages already exist on the PC with the bytes "kept", so each one could raise the
    // question.
    void TheReplaceQuestionAnswersForOneFileOrForAll() {
        Bench b(4);
        QVERIFY(b.Connect());
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 4);
        const QStringList names = Column(*b.frame.RecorderList(), 0);
        const test::Bytes kept{'k', 'e', 'p', 't'};
        const auto writeAll = [&] {
            for (const QString& name : names) test::WriteFileBytes(b.pc.File(name.toStdString()), kept);
        };
        const auto isKept = [&](int i) { return test::ReadFileBytes(b.pc.File(names[i].toStdString())) == kept; };
        const auto toPc = [&] {
            b.frame.RecorderList()->SelectAll();
            QTest::mouseClick(b.frame.IconMenu()->ToPcButton(), Qt::LeftButton);
            b.WaitForJob();
        };
        writeAll();
        // The file's time is read after writing so it can be found in the question, to the minute.
        const QDateTime written = QFileInfo(QString::fromStdString(b.pc.File(names[0].toStdString()))).lastModified();
        QList<QMessageBox::StandardButtons> offered;
        // While a job holds the window disabled the recorder is still
        // connected: the refresh the job's end posts may come before the
        // window is given back, and must not be dropped then.
        bool connectedDuringTheJob = true;
        // Records the buttons each box offers and whether the recorder stayed connected.
        b.user.onBox = [&](QWidget* w) {
            offered << static_cast<QMessageBox*>(w)->standardButtons();
            connectedDuringTheJob = connectedDuringTheJob && b.frame.IsConnected();
        };

        // Yes, No, then Yes to All: the fourth file is replaced unasked.
        b.user.buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::YesToAll};
        toPc();
        QCOMPARE(b.user.boxes.size(), 3);
        QVERIFY(connectedDuringTheJob);
        // The first question offers all four answers.
        QCOMPARE(offered[0], QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll);
        // Worked through: file 0 gets Yes and is replaced, file 1 gets No and is kept, file 2 gets
        // Yes to All and is replaced, and file 3 is replaced unasked, so three boxes appear.
        QVERIFY(!isKept(0) && isKept(1) && !isKept(2) && !isKept(3));
        // Both sides' sizes and dates as the two lists show them.
        const QString first = b.user.boxes[0];
        // The 4-byte file is shown as "1KB", next to its time formatted yyyy-MM-dd hh:mm.
        QVERIFY2(first.contains("On the PC: 1KB, " + written.toString("yyyy-MM-dd hh:mm")), qPrintable(first));
        // The recorder side quotes columns 1 and 3 of the message's row, joined by ", ".
        const QString message = Column(*b.frame.RecorderList(), 1)[0] + ", " + Column(*b.frame.RecorderList(), 3)[0];
        QVERIFY2(first.contains("On the recorder: " + message), qPrintable(first));

        // No to All keeps every file after one question.
        writeAll();
        b.user.boxes.clear();
        b.user.buttons = {QMessageBox::NoToAll};
        toPc();
        QCOMPARE(b.user.boxes.size(), 1);
        QVERIFY(isKept(0) && isKept(1) && isKept(2) && isKept(3));
    }

    void ToVrStoresFilesAndDeleteRenumbers() {
        Bench b(2);
        // A 3000-byte text file goes to the card and is listed with type "PC File" in column 4.
        test::WriteFileBytes(b.pc.File("notes.txt"), test::Pattern(3000, 7));
        QVERIFY(b.Connect());
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 2);
        QTRY_VERIFY(b.frame.Files()->RowOfName("notes.txt") >= 0);
        SelectFile(b.frame, "notes.txt");
        QVERIFY(b.frame.IconMenu()->ToVrButton()->isEnabled());
        QTest::mouseClick(b.frame.IconMenu()->ToVrButton(), Qt::LeftButton);
        b.WaitForJob();
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 3);
        QVERIFY(Column(*b.frame.RecorderList(), 0).contains("notes.txt"));
        QCOMPARE(Column(*b.frame.RecorderList(), 4).count("PC File"), 1);

        // Deleting from the card asks first; No keeps the message. The
        // Delete key in the list is the Delete button.
        const QStringList before = Column(*b.frame.RecorderList(), 0);
        ClickRow(*b.frame.RecorderList(), 0);
        // The first answer, No, must start no job and keep all three rows.
        b.user.answers = {false};
        QTest::keyClick(b.frame.RecorderList()->CurrentView(), Qt::Key_Delete);
        QTRY_COMPARE(b.user.boxes.size(), 1);
        QVERIFY(!b.frame.JobRunning());
        QCOMPARE(b.frame.RecorderList()->Model()->rowCount(), 3);
        // The second question comes with no queued answer, and it ends with the message deleted: 3
        // rows become 2.
        QTest::mouseClick(b.frame.IconMenu()->DeleteButton(), Qt::LeftButton);
        b.WaitForJob();
        QCOMPARE(b.user.boxes.size(), 2);
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 2);
        // The later messages moved up: the first name is taken again.
        QCOMPARE(Column(*b.frame.RecorderList(), 0)[0], before[0]);
        QVERIFY(Column(*b.frame.RecorderList(), 0).contains("notes.txt"));
        // The status line counts the remaining messages.
        QVERIFY(b.frame.StatusText().startsWith("2 File(s), "));
    }

    void TheRecorderListSortsBySizeByLength() {
        Bench b(0);
        // Data messages of 9 000, 100 and 3 000 bytes: the names put them in
        // another order than their lengths.
        const std::pair<const char*, std::size_t> files[] = {{"a.txt", 9000}, {"b.txt", 100}, {"c.txt", 3000}};
        // The names run a, b, c while the sizes run 9000, 100, 3000 bytes, so sorting by name and
        // sorting by size give different orders.
        for (const auto& [name, size] : files) test::WriteFileBytes(b.pc.File(name), test::Pattern(size, 1));
        QVERIFY(b.Connect());
        QTRY_COMPARE(b.frame.Files()->Model()->rowCount(), 3);
        // The file list gets focus before SelectAll so all three files go up with ToVr.
        b.frame.Files()->CurrentView()->setFocus();
        b.frame.Files()->SelectAll();
        QTest::mouseClick(b.frame.IconMenu()->ToVrButton(), Qt::LeftButton);
        b.WaitForJob();
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 3);
        QCOMPARE(Column(*b.frame.RecorderList(), 0), (QStringList{"a.txt", "b.txt", "c.txt"}));
        QHeaderView* header = b.frame.RecorderList()->DetailsView()->header();
        // Clicks 5 px inside the size header. The first click sorts ascending (100, 3000, 9000);
        // the second sorts descending.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
        QCOMPARE(Column(*b.frame.RecorderList(), 0), (QStringList{"b.txt", "c.txt", "a.txt"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
        QCOMPARE(Column(*b.frame.RecorderList(), 0), (QStringList{"a.txt", "c.txt", "b.txt"}));
    }

    // "Renée" in code page 1252 is also valid code page 932, so the
    // automatic reading gets it wrong; choosing the code page mends the list
    // and the name of the file ToPC writes.
    void TheChosenCodePageStoresAndReadsTheNames() {
        Bench b(0);
        const QString name = QString::fromUtf8("Ren\u00e9e.txt");
        test::WriteFileBytes(b.pc.File(name.toStdString()), test::Pattern(500, 4));
        QVERIFY(b.Connect());
        // CP1252 is chosen before ToVr, so the name is stored in that code page.
        QVERIFY(b.frame.NameEncoding()->Choose("CP1252"));
        QTRY_VERIFY(b.frame.Files()->RowOfName(name.toUtf8()) >= 0);
        SelectFile(b.frame, name);
        QTest::mouseClick(b.frame.IconMenu()->ToVrButton(), Qt::LeftButton);
        b.WaitForJob();
        QTRY_COMPARE(Column(*b.frame.RecorderList(), 0), QStringList{name});

        // An empty choice returns to the automatic reading, which misreads the name; choosing
        // CP1252 again brings it back.
        QVERIFY(b.frame.NameEncoding()->Choose(""));
        QTRY_VERIFY(Column(*b.frame.RecorderList(), 0) != QStringList{name});
        QVERIFY(b.frame.NameEncoding()->Choose("CP1252"));
        QTRY_COMPARE(Column(*b.frame.RecorderList(), 0), QStringList{name});

        // The PC copy is removed first, so ToPC writes without a replace question.
        std::filesystem::remove(b.pc.File(name.toStdString()));
        ClickRow(*b.frame.RecorderList(), 0);
        QTest::mouseClick(b.frame.IconMenu()->ToPcButton(), Qt::LeftButton);
        b.WaitForJob();
        QCOMPARE(b.user.boxes, QStringList());
        bool found = false;
        // A file counts as found when its path ends with the name and it holds the same 500 bytes.
        for (const auto& [file, bytes] : test::FilesIn(b.pc.Path()))
            found = found || (QString::fromStdString(file).endsWith(name) && bytes == test::Pattern(500, 4));
        QVERIFY(found);
        // Clears the chosen code page so that it does not carry over into later tests.
        QSettings().clear();
    }

    void ColumnClicksSortTheFileList_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("expected");
        // Folders "d1", "D2"; files "b.txt" (3000 bytes), "a.txt" (5000), "C.txt" (1000).
        QTest::newRow("name ascending") << 0 << 2 << QStringList{"d1", "D2", "a.txt", "b.txt", "C.txt"};
        // The list starts sorted by name, so a single click gives descending order and two clicks
        // give ascending. Folders stay before files in ascending order and after them in
        // descending. Names compare without case: a, b, C.
        QTest::newRow("name descending") << 0 << 1 << QStringList{"C.txt", "b.txt", "a.txt", "D2", "d1"};
        // Folders have no size, so they come first in ascending order; then the files follow at
        // 1000, 3000 and 5000 bytes.
        QTest::newRow("size ascending") << 1 << 1 << QStringList{"d1", "D2", "C.txt", "b.txt", "a.txt"};
        QTest::newRow("size descending") << 1 << 2 << QStringList{"a.txt", "b.txt", "C.txt", "d1", "D2"};
    }
    void ColumnClicksSortTheFileList() {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QStringList, expected);
        test::TempDir pc;
        for (const char* d : {"d1", "D2"}) QDir().mkpath(QString::fromStdString(pc.File(d)));
        test::WriteFileBytes(pc.File("b.txt"), test::Pattern(3000, 1));
        test::WriteFileBytes(pc.File("a.txt"), test::Pattern(5000, 2));
        test::WriteFileBytes(pc.File("C.txt"), test::Pattern(1000, 3));
        // No Bench here: the frame, made after setCurrent, lists the current directory, which
        // holds five entries.
        QDir::setCurrent(QString::fromStdString(pc.Path()));
        CMainFrame frame;
        frame.show();
        QTRY_COMPARE(frame.Files()->Model()->rowCount(), 5);
        QTreeView* view = frame.Files()->DetailsView();
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {},
                              QPoint(view->header()->sectionViewportPosition(column) + 5, 5));
        // "size" rows of folders have no size: the names show the order.
        QStringList names;
        // The names in column 0, read in model order, show the sort.
        for (int r = 0; r < 5; ++r) names << frame.Files()->Model()->Row(r).texts[0];
        QCOMPARE(names, expected);
    }
};

QTEST_MAIN(TransferFlowTest)
#include "transfer_flow_test.moc"
