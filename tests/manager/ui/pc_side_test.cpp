// The PC side's commands as a user gives them: New Folder, renames, Copy,
// Cut and Paste, Delete to the trash or for good, and the 2-second refresh.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "CFileListView.h"
#include "CMainFrame.h"
#include "UiIds.h"
#include "UiTestSupport.h"

using namespace murmex;
using namespace murmex::ui;
namespace fs = std::filesystem;

using test::Desk;

class PcSideTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test, so every Desk made later keeps its settings under home_/config
    // and trashes into home_/data/Trash, the freedesktop trash layout under XDG_DATA_HOME.
    void initTestCase() {
        // Settings and the trash in a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home_.File("config")));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home_.File("data")));
        // The trash's files and info folders exist from the start, so a trashed file can be
        // checked simply as data/Trash/files/<name>.
        QDir().mkpath(QString::fromStdString(home_.File("data/Trash/files")));
        QDir().mkpath(QString::fromStdString(home_.File("data/Trash/info")));
    }

    // Enter opens, Backspace and Alt+Up climb, Delete sends the selection
    // to the trash: all from the keyboard in the file list.
    void TheFileListWorksFromTheKeyboard() {
        Desk d;
        fs::create_directories(d.pc.File("inner/deeper"));
        test::WriteFileBytes(d.pc.File("inner/waste.txt"), {'w'});
        // Return on the selected folder "inner" opens it; QTRY_COMPARE polls until the list
        // reports the new folder, which always carries a trailing slash.
        d.Select("inner");
        QTest::keyClick(d.frame.Files()->CurrentView(), Qt::Key_Return);
        QTRY_COMPARE(d.frame.Files()->Folder(), QByteArray::fromStdString(d.pc.File("inner/")));
        d.Select("deeper");
        // Key_Enter is the keypad key, checked apart from Return; both must open the selected
        // folder.
        QTest::keyClick(d.frame.Files()->CurrentView(), Qt::Key_Enter);
        QTRY_COMPARE(d.frame.Files()->Folder(), QByteArray::fromStdString(d.pc.File("inner/deeper/")));
        // Backspace climbs one level: from inner/deeper/ back to inner/.
        QTest::keyClick(d.frame.Files()->CurrentView(), Qt::Key_Backspace);
        QTRY_COMPARE(d.frame.Files()->Folder(), QByteArray::fromStdString(d.pc.File("inner/")));
        d.Select("waste.txt");
        // Delete with a file selected trashes it without a question: it leaves the folder and
        // shows up under the trash's files with its own name.
        QTest::keyClick(d.frame.Files()->CurrentView(), Qt::Key_Delete);
        QTRY_VERIFY(!d.Exists("inner/waste.txt"));
        QVERIFY(fs::exists(home_.File("data/Trash/files/waste.txt")));
        // Focus goes back to the list before Alt+Up, which climbs from inner/ to the desk's top
        // folder.
        d.frame.Files()->CurrentView()->setFocus();
        QTest::keyClick(d.frame.Files()->CurrentView(), Qt::Key_Up, Qt::AltModifier);
        QTRY_COMPARE(d.frame.Files()->Folder(), QByteArray::fromStdString(d.pc.Folder()));
        // The whole keyboard session must pass without a single message box.
        QCOMPARE(d.user.boxes, QStringList());
    }

    // The file carries an "MXDS" header and 48 pattern bytes; after an explicit Refresh the type
    // column (index 2) must read "MXD voice file".
    void MxdFilesAreNamedAsTheSuitesOwnWithoutTheMimeDatabase() {
        Desk d;
        test::WriteFileBytes(d.pc.File("memo.mxd"), test::MxdFile("MXDS", test::Pattern(48, 1)));
        d.frame.Files()->Refresh();
        QTRY_VERIFY(d.frame.Files()->RowOfName("memo.mxd") >= 0);
        QCOMPARE(d.frame.Files()->Model()->Row(d.frame.Files()->RowOfName("memo.mxd")).texts[2], QString("MXD voice file"));
    }

    // Two New Folder commands in a row, with no rename between: the second finds "New Folder"
    // taken and makes "New Folder (2)". Both folders exist at once, while the list row may only
    // appear later.
    void NewFolderTwiceNumbersTheSecond() {
        Desk d;
        d.frame.Action(kCmdNewFolder)->trigger();
        d.frame.Action(kCmdNewFolder)->trigger();
        QVERIFY(d.Exists("New Folder"));
        QVERIFY(d.Exists("New Folder (2)"));
        QTRY_VERIFY(d.frame.Files()->RowOfName("New Folder (2)") >= 0);
    }

    // One row renames to a free name; the others try a name already taken, "..", or a name with a
    // slash, and each of these must be refused.
    void RenamesNeverReplaceAndRefuseBadNames_data() {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("plain") << "b.txt" << true;
        QTest::newRow("taken") << "taken.txt" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "x/y" << false;
    }
    void RenamesNeverReplaceAndRefuseBadNames() {
        QFETCH(QString, newName);
        QFETCH(bool, renamed);
        Desk d;
        test::WriteFileBytes(d.pc.File("a.txt"), {'a'});
        test::WriteFileBytes(d.pc.File("taken.txt"), {'t'});
        d.frame.Files()->Refresh();
        const int row = d.frame.Files()->RowOfName("a.txt");
        QVERIFY(row >= 0);
        // Setting EditRole on the name cell commits a new name just as the inline editor would.
        d.frame.Files()->Model()->setData(d.frame.Files()->Model()->index(row, 0), newName, Qt::EditRole);
        // The rename runs once the editor has closed.
        QTRY_COMPARE(d.Exists("a.txt") ? d.user.boxes.size() : 1, 1);
        QCOMPARE(d.Exists("a.txt"), !renamed);
        QCOMPARE(d.user.boxes.size(), renamed ? 0 : 1);
        // In every row taken.txt keeps its single byte 't', so no rename ever overwrites it.
        QCOMPARE(test::ReadFileBytes(d.pc.File("taken.txt")), test::Bytes{'t'});
        // Only a successful rename is expected to show the new name in the list.
        if (renamed) QTRY_VERIFY(d.frame.Files()->RowOfName(newName.toUtf8()) >= 0);
    }

    void CopyPasteCopiesBesideAndCutPasteMovesAndEmptiesTheClipboard() {
        Desk d;
        QDir().mkpath(QString::fromStdString(d.pc.File("inbox")));
        test::WriteFileBytes(d.pc.File("a.txt"), {'1', '2'});
        d.frame.Files()->Refresh();
        d.Select("a.txt");
        d.frame.Action(kCmdCopy)->trigger();
        // With nothing selected, Paste targets the shown folder, so the copy lands beside the
        // original as "a (2).txt".
        d.frame.Files()->Selection()->clearSelection();
        d.frame.Action(kCmdPaste)->trigger();
        QVERIFY(d.Exists("a.txt"));
        QCOMPARE(test::ReadFileBytes(d.pc.File("a (2).txt")), (test::Bytes{'1', '2'}));

        d.Select("a.txt");
        d.frame.Action(kCmdCut)->trigger();
        d.Select("inbox");  // one selected folder is the target
        d.frame.Action(kCmdPaste)->trigger();
        QVERIFY(!d.Exists("a.txt"));
        QVERIFY(d.Exists("inbox/a.txt"));
        // After Cut and Paste the clipboard must hold no uri-list, or none at all.
        const QMimeData* left = QApplication::clipboard()->mimeData();
        QVERIFY(!left || !left->hasFormat("text/uri-list"));
        QCOMPARE(d.user.boxes, QStringList());
    }

    // Copying "box" and pasting with "box" selected makes box its own target: one box is shown and
    // box stays empty.
    void AFolderIsNotPastedIntoItself() {
        Desk d;
        QDir().mkpath(QString::fromStdString(d.pc.File("box")));
        d.frame.Files()->Refresh();
        d.Select("box");
        d.frame.Action(kCmdCopy)->trigger();
        d.Select("box");
        d.frame.Action(kCmdPaste)->trigger();
        QCOMPARE(d.user.boxes.size(), 1);
        QVERIFY(fs::is_empty(d.pc.File("box")));
    }

    // The Delete command trashes without asking. Shift+Delete asks first: the queued answer false
    // keeps the file, then true removes it without it reaching the trash.
    void DeleteGoesToTheTrashAndShiftDeletesForGoodAfterAsking() {
        Desk d;
        for (const char* n : {"old.txt", "gone.txt"}) test::WriteFileBytes(d.pc.File(n), {'x'});
        d.frame.Files()->Refresh();
        d.Select("old.txt");
        d.frame.Action(kCmdDelete)->trigger();
        QVERIFY(!d.Exists("old.txt"));
        QVERIFY(fs::exists(home_.File("data/Trash/files/old.txt")));
        QVERIFY(d.user.boxes.isEmpty());

        d.Select("gone.txt");
        // Answers are queued for the next questions, in order.
        d.user.answers = {false};
        QTest::keyClick(d.frame.Files()->CurrentView(), Qt::Key_Delete, Qt::ShiftModifier);
        QTRY_COMPARE(d.user.boxes.size(), 1);
        QVERIFY(d.Exists("gone.txt"));
        d.user.answers = {true};
        // The second Shift+Delete is sent only once the main window is active again and the list
        // has focus.
        d.frame.activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == &d.frame);
        d.frame.Files()->CurrentView()->setFocus();
        QTest::keyClick(d.frame.Files()->CurrentView(), Qt::Key_Delete, Qt::ShiftModifier);
        QTRY_VERIFY(!d.Exists("gone.txt"));
        QVERIFY(!fs::exists(home_.File("data/Trash/files/gone.txt")));
    }

    // Files are changed on disk with no Refresh call; the 2500 ms timeout leaves room for one
    // 2-second tick.
    void TheTickShowsNewFilesAndDropsRemovedOnesKeepingTheSelection() {
        Desk d;
        test::WriteFileBytes(d.pc.File("keep.txt"), {'k'});
        test::WriteFileBytes(d.pc.File("drop.txt"), {'d'});
        d.frame.Files()->Refresh();
        d.Select("keep.txt");
        // "aaa.txt" sorts before "keep.txt", so new rows must be put in sorted order rather than
        // appended.
        for (const char* n : {"new.txt", "aaa.txt"}) test::WriteFileBytes(d.pc.File(n), {'n'});
        fs::remove(d.pc.File("drop.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(d.frame.Files()->RowOfName("new.txt") >= 0, 2500);
        QCOMPARE(d.frame.Files()->RowOfName("drop.txt"), -1);
        // In the list's order, not after the rest.
        QCOMPARE(test::Column(*d.frame.Files(), 0), (QStringList{"aaa.txt", "keep.txt", "new.txt"}));
        // After the tick, exactly one row stays selected, and it is still keep.txt.
        const auto selected = d.frame.Files()->SelectedRows();
        QCOMPARE(selected.size(), std::size_t{1});
        QCOMPARE(d.frame.Files()->NameOf(selected[0]), QByteArray("keep.txt"));
    }

    void ARemovedFolderGivesWayToTheNearestFolderLeft() {
        Desk d;
        fs::create_directories(d.pc.File("a/b"));
        d.frame.OpenPath(QString::fromStdString(d.pc.File("a")));
        QTRY_COMPARE(d.frame.Files()->Folder(), QByteArray::fromStdString(d.pc.File("a/")));
        // The signal is emitted directly, as activating the row would, to open a/b/.
        emit d.frame.Files()->RowActivated(d.frame.Files()->RowOfName("b"));
        QTRY_COMPARE(d.frame.Files()->Folder(), QByteArray::fromStdString(d.pc.File("a/b/")));
        // The folder shown and the one before it both go: the list climbs
        // to what is left instead of going back and forth.
        fs::remove_all(d.pc.File("a"));
        // Up to 3 s for the ticks to notice that both a/b and a are gone.
        QTRY_COMPARE_WITH_TIMEOUT(d.frame.Files()->Folder(), QByteArray::fromStdString(d.pc.Folder()), 3000);
        // After a further 100 ms the list still shows the top folder: it has not bounced to
        // another one.
        QTest::qWait(100);
        QCOMPARE(d.frame.Files()->Folder(), QByteArray::fromStdString(d.pc.Folder()));
        // The window title is the shown folder followed by " - Murmex PLUS".
        QTRY_COMPARE(d.frame.windowTitle(), QString::fromStdString(d.pc.Folder()) + " - Murmex PLUS");
        QCOMPARE(d.user.boxes, QStringList());
    }

    // The folder is cut on one device and pasted on another, so it cannot simply be renamed
    // across; all of it must arrive, and the original must be gone afterwards.
    void ACutFolderCrossesFileSystemsWholeBeforeItsOriginalGoes() {
        // /dev/shm is a memory file system, apart from the test's folders.
        struct stat shm {}, pc {};
        test::TempDir probe;
        // Skips when either stat fails or both paths report the same st_dev.
        if (::stat("/dev/shm", &shm) != 0 || ::stat(probe.Path().c_str(), &pc) != 0 || shm.st_dev == pc.st_dev)
            QSKIP("no second file system at /dev/shm");
        // mkdtemp replaces the trailing XXXXXX in place and returns null on failure.
        char pattern[] = "/dev/shm/murmex-test-XXXXXX";
        QVERIFY(::mkdtemp(pattern));
        const fs::path other(pattern);
        fs::create_directories(other / "notes" / "inner");
        // 70000 pattern bytes make a file that is larger than a small buffer.
        test::WriteFileBytes((other / "notes" / "one.txt").string(), test::Pattern(70000, 3));
        test::WriteFileBytes((other / "notes" / "inner" / "two.txt").string(), {'2'});

        Desk d;
        d.frame.OpenPath(QString::fromStdString(other.string()));
        QTRY_COMPARE(d.frame.Files()->Folder(), QByteArray::fromStdString(other.string() + "/"));
        d.Select("notes");
        d.frame.Action(kCmdCut)->trigger();
        // Path() is used to open the folder; Folder(), with its trailing slash, is what the list
        // reports.
        d.frame.OpenPath(QString::fromStdString(d.pc.Path()));
        QTRY_COMPARE(d.frame.Files()->Folder(), QByteArray::fromStdString(d.pc.Folder()));
        d.frame.Files()->Selection()->clearSelection();
        d.frame.Action(kCmdPaste)->trigger();
        // The result is recorded first so that remove_all cleans /dev/shm even when a later check
        // fails and returns early.
        const bool originalGone = !fs::exists(other / "notes");
        fs::remove_all(other);
        QCOMPARE(d.user.boxes, QStringList());
        QVERIFY(originalGone);
        QCOMPARE(test::ReadFileBytes(d.pc.File("notes/one.txt")), test::Pattern(70000, 3));
        QCOMPARE(test::ReadFileBytes(d.pc.File("notes/inner/two.txt")), test::Bytes{'2'});
    }

private:
    // A single TempDir for the whole test object; every test's trashed files build up in its
    // data/Trash/files.
    test::TempDir home_;
};

QTEST_MAIN(PcSideTest)
#include "pc_side_test.moc"
