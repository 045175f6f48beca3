// Label edits and the folder tree as a keyboard user meets them: an edit
// left for the menu bar commits without a box, an unchanged name changes
// nothing, the tree shows what is on disk after every rename, delete and new
// folder, and the trash is the user's own even when it does not exist yet.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <filesystem>

#include "CDirTreeView.h"
#include "CFileListView.h"
#include "CMainFrame.h"
#include "FolderTreeModel.h"
#include "UiIds.h"
#include "UiTestSupport.h"

using namespace murmex;
using namespace murmex::ui;
namespace fs = std::filesystem;

namespace {

using test::Desk;

// A key as the user presses it: to the open menu, else to the focus.
void Press(int key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

QStringList Sorted(QStringList names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QStringList FoldersOnDisk(const std::string& path) {
    QStringList names;
    for (const auto& e : fs::directory_iterator(path))
        if (e.is_directory()) names << QString::fromStdString(e.path().filename().string());
    return Sorted(names);
}

QStringList FoldersInTree(CDirTreeView& tree, const std::string& path) {
    const QModelIndex at = tree.Folders()->Find(QByteArray::fromStdString(path));
    QStringList names;
    if (!at.isValid()) return {"(not listed)"};
    tree.Folders()->fetchMore(at);
    for (int r = 0; r < tree.Folders()->rowCount(at); ++r) names << tree.Folders()->index(r, 0, at).data().toString();
    return names;
}

}  // namespace

class LabelAndTreeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Settings and the trash in a folder of the test's own; the trash's
        // folder does not exist yet.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home_.File("config")));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home_.File("not/yet/data")));
    }

    // F2, then Alt+F without a change, then a walk through the menus and
    // the same again: once a modal box opened from inside the menu bar's
    // shortcut, and the second round crashed.
    void AnEditLeftForTheMenuBarCommitsQuietlyAndLaterRoundsHold() {
        Desk d;
        test::WriteFileBytes(d.pc.File("memo.txt"), {'m'});
        d.Select("memo.txt");
        QAbstractItemView* view = d.frame.Files()->CurrentView();
        view->setCurrentIndex(d.frame.Files()->Model()->index(d.frame.Files()->RowOfName("memo.txt"), 0));
        for (int round = 0; round < 2; ++round) {
            Press(Qt::Key_F2);
            QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            Press(Qt::Key_F, Qt::AltModifier);
            QTRY_VERIFY(QApplication::activePopupWidget());
            if (round == 0) {
                for (int key : {Qt::Key_Escape, Qt::Key_F, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Escape,
                                Qt::Key_Escape, Qt::Key_Escape})
                    Press(key, key == Qt::Key_F ? Qt::AltModifier : Qt::NoModifier);
            } else {
                Press(Qt::Key_Escape);
            }
            QTest::qWait(50);  // the posted rename runs
            QApplication::setActiveWindow(&d.frame);
            view->setFocus();
        }
        QCOMPARE(d.user.boxes, QStringList());
        QVERIFY(d.Exists("memo.txt"));
        QVERIFY(d.frame.isVisible());
    }

    void AnUnchangedNameChangesNothingSilentlyInBothPanes() {
        Desk d;
        test::WriteFileBytes(d.pc.File("same.txt"), {'s'});
        QDir().mkpath(QString::fromStdString(d.pc.File("box")));
        d.frame.Files()->Refresh();
        PaneModel* files = d.frame.Files()->Model();
        files->setData(files->index(d.frame.Files()->RowOfName("same.txt"), 0), "same.txt", Qt::EditRole);
        FolderTreeModel* tree = d.frame.Tree()->Folders();
        tree->fetchMore(tree->Find(QByteArray::fromStdString(d.pc.Folder())));
        const QModelIndex box = tree->Find(QByteArray::fromStdString(d.pc.File("box")));
        QVERIFY(box.isValid());
        tree->setData(box, "box", Qt::EditRole);
        QTest::qWait(50);
        QCOMPARE(d.user.boxes, QStringList());
        QVERIFY(d.Exists("same.txt") && d.Exists("box"));
    }

    // After each change the tree under the shown folder is the disk's, the
    // shown folder is the tree's current item and an open branch stays open.
    void TheTreeFollowsRenamesDeletesAndNewFolders() {
        Desk d;
        for (const char* folder : {"a/inner", "b", "c"}) fs::create_directories(d.pc.File(folder));
        d.frame.Post(kNotifyRefreshTree);
        CDirTreeView& tree = *d.frame.Tree();
        const std::string top = d.pc.Path();
        QTRY_VERIFY(d.frame.Files()->RowOfName("b") >= 0);
        QTRY_COMPARE(FoldersInTree(tree, top), FoldersOnDisk(top));
        const auto item = [&](const char* name) { return tree.Folders()->Find(QByteArray::fromStdString(d.pc.File(name))); };
        tree.expand(item("a"));
        const auto check = [&](const char* step, const char* nowThere) {
            QTRY_VERIFY2(d.Exists(nowThere), step);
            QTRY_VERIFY2(FoldersInTree(tree, top) == FoldersOnDisk(top),
                         qPrintable(QString(step) + ": " + FoldersInTree(tree, top).join(",")));
            QVERIFY2(tree.CurrentPath() == QByteArray::fromStdString(d.pc.Folder()), step);
            QVERIFY2(tree.isExpanded(item(QFile::exists(QString::fromStdString(d.pc.File("a"))) ? "a" : "a2")), step);
            QVERIFY2(d.user.boxes.isEmpty(), qPrintable(d.user.boxes.join(";")));
        };

        PaneModel* files = d.frame.Files()->Model();
        files->setData(files->index(d.frame.Files()->RowOfName("b"), 0), "z", Qt::EditRole);
        check("file list rename", "z");
        tree.Folders()->setData(item("c"), "d", Qt::EditRole);
        check("tree rename", "d");
        tree.Folders()->setData(item("a"), "a2", Qt::EditRole);
        check("renaming the open branch", "a2");
        QCOMPARE(FoldersInTree(tree, d.pc.File("a2")), QStringList{"inner"});

        d.Select("z");
        d.frame.Action(kCmdDelete)->trigger();
        check("delete", "a2");
        QVERIFY(!d.Exists("z"));

        d.frame.Files()->CurrentView()->setFocus();
        d.frame.Action(kCmdNewFolder)->trigger();
        check("new folder from the file list", "New Folder");
        QVERIFY(d.frame.Files()->EditingLabel());

        QApplication::setActiveWindow(&d.frame);
        tree.setFocus();
        QTRY_VERIFY(tree.hasFocus());
        d.frame.Action(kCmdNewFolder)->trigger();
        check("new folder from the tree", "New Folder (2)");
        QVERIFY(d.Exists("New Folder (2)"));
        // Its label is edited in the tree.
        QTRY_VERIFY(QApplication::focusWidget() && tree.viewport()->isAncestorOf(QApplication::focusWidget()));
    }

    void DeletingCreatesTheHomeTrashInsteadOfFillingTheWorkingFolder() {
        test::TempDir work;
        QDir::setCurrent(QString::fromStdString(work.Path()));
        Desk d;
        test::WriteFileBytes(d.pc.File("old.txt"), {'o'});
        d.Select("old.txt");
        d.frame.Action(kCmdDelete)->trigger();
        QCOMPARE(d.user.boxes, QStringList());
        QVERIFY(!d.Exists("old.txt"));
        QVERIFY(fs::exists(home_.File("not/yet/data/Trash/files/old.txt")));
        QVERIFY(fs::exists(home_.File("not/yet/data/Trash/info/old.txt.trashinfo")));
        QVERIFY(fs::is_empty(work.Path()));
    }

private:
    test::TempDir home_;
};

QTEST_MAIN(LabelAndTreeTest)
#include "label_and_tree_test.moc"
