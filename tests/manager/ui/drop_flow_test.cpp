// Drag and drop as the panes meet it: PC files dropped on the recorder list
// go up, messages dropped on the file list or a tree folder come down, both
// through the jobs of the buttons; a drop while not connected or during a
// job is refused with the reason in the status bar; files from another
// program open their folder; rows dragged out of the file list carry
// text/uri-list.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <memory>

#include "CDirTreeView.h"
#include "CFileListView.h"
#include "CMainFrame.h"
#include "CVRListView.h"
#include "FolderTreeModel.h"
#include "PaneDrops.h"
#include "UiTestSupport.h"

using namespace murmex;
using namespace murmex::ui;
namespace fs = std::filesystem;

namespace {

using test::Bench;

// Sends a drop to the area as the windowing system would; true when taken.
bool Drop(QWidget* area, const QMimeData& data, QPoint at = {5, 5}) {
    // The drag comes in first; a widget that refuses it gets no drop.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
    return drop.isAccepted();
}

std::unique_ptr<QMimeData> FilesFromElsewhere(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    data->setUrls(urls);
    return data;
}

// What dragging rows out of a list carries.
std::unique_ptr<QMimeData> Dragged(ListPane& pane, std::initializer_list<int> rows) {
    QModelIndexList indexes;
    for (int r : rows) indexes << pane.Model()->index(r, 0);
    return std::unique_ptr<QMimeData>(pane.Model()->mimeData(indexes));
}

}  // namespace

class DropFlowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void FilesDroppedOnTheRecorderGoUpOnlyWhenTheyCan() {
        Bench b(1);
        test::TempDir elsewhere;
        test::WriteFileBytes(elsewhere.File("note.txt"), test::Pattern(700, 5));
        const auto files = FilesFromElsewhere({elsewhere.File("note.txt")});
        QWidget* recorder = b.frame.RecorderList()->DetailsView()->viewport();

        QVERIFY(!Drop(recorder, *files));
        QVERIFY2(b.frame.StatusText().contains("not connected"), qPrintable(b.frame.StatusText()));

        QVERIFY(b.Connect());
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 1);
        QVERIFY(Drop(recorder, *files));
        b.WaitForJob();
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 2);
        QVERIFY(test::Column(*b.frame.RecorderList(), 0).contains("note.txt"));
        QCOMPARE(b.user.boxes, QStringList());
    }

    void MessagesDroppedOnTheFileListOrATreeFolderComeDown() {
        Bench b(2);
        fs::create_directories(b.pc.File("inbox"));
        QVERIFY(b.Connect());
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 2);
        QTRY_VERIFY(b.frame.Files()->RowOfName("inbox") >= 0);
        const QStringList names = test::Column(*b.frame.RecorderList(), 0);

        // Onto the file list's empty space: into the shown folder.
        const auto first = Dragged(*b.frame.RecorderList(), {0});
        QTreeView* list = b.frame.Files()->DetailsView();
        QVERIFY(Drop(list->viewport(), *first, QPoint(5, list->viewport()->height() - 5)));
        b.WaitForJob();
        QVERIFY(fs::exists(b.pc.File(names[0].toStdString())));

        // Onto a folder of the tree: into that folder.
        CDirTreeView& tree = *b.frame.Tree();
        tree.Folders()->fetchMore(tree.Folders()->Find(QByteArray::fromStdString(b.pc.Folder())));
        const QModelIndex inbox = tree.Folders()->Find(QByteArray::fromStdString(b.pc.File("inbox")));
        QVERIFY(inbox.isValid());
        tree.scrollTo(inbox);
        const auto second = Dragged(*b.frame.RecorderList(), {1});
        QVERIFY(Drop(tree.viewport(), *second, tree.visualRect(inbox).center()));
        b.WaitForJob();
        QVERIFY(fs::exists(b.pc.File("inbox/" + names[1].toStdString())));
        QCOMPARE(b.user.boxes, QStringList());

        // Messages the list does not show (another card, another program) are not taken.
        QMimeData stale;
        stale.setData(kMessagesFormat, EncodeMessages({2 * 65536 + 7}));
        QVERIFY(!Drop(list->viewport(), stale));
        QVERIFY(!b.frame.JobRunning());
    }

    void ADropDuringAJobIsRefusedWithTheReason() {
        Bench b(1);
        QVERIFY(b.Connect());
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 1);
        // The replace question holds the job while the drops come.
        const QString name = test::Column(*b.frame.RecorderList(), 0)[0];
        test::WriteFileBytes(b.pc.File(name.toStdString()), {'k'});
        test::WriteFileBytes(b.pc.File("up.txt"), {'u'});
        const auto messages = Dragged(*b.frame.RecorderList(), {0});
        const auto files = FilesFromElsewhere({b.pc.File("up.txt")});
        bool refused = false;
        QString status;
        b.user.answers = {false};
        b.user.onBox = [&](QWidget*) {
            refused = !Drop(b.frame.RecorderList()->DetailsView()->viewport(), *files) &&
                      !Drop(b.frame.Files()->DetailsView()->viewport(), *messages);
            status = b.frame.StatusText();
        };
        QVERIFY(Drop(b.frame.Files()->DetailsView()->viewport(), *messages));
        b.WaitForJob();
        QVERIFY(refused);
        QVERIFY2(status.contains("job is running"), qPrintable(status));
        QCOMPARE(b.frame.RecorderList()->Model()->rowCount(), 1);
    }

    void FilesFromAnotherProgramOpenTheirFolderAndRowsDragOutAsUris() {
        Bench b(0);
        test::TempDir elsewhere;
        test::WriteFileBytes(elsewhere.File("doc.txt"), {'d'});
        QVERIFY(Drop(&b.frame, *FilesFromElsewhere({elsewhere.File("doc.txt")})));
        QTRY_COMPARE(b.frame.Files()->Folder(), QByteArray::fromStdString(elsewhere.Folder()));

        const auto dragged = Dragged(*b.frame.Files(), {b.frame.Files()->RowOfName("doc.txt")});
        QVERIFY(dragged);
        QCOMPARE(dragged->urls(), QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(elsewhere.File("doc.txt")))});
        // Dropped back onto its own list, a drag of ours does nothing.
        QVERIFY(!Drop(b.frame.Files()->DetailsView()->viewport(), *dragged));
    }
};

QTEST_MAIN(DropFlowTest)
#include "drop_flow_test.moc"
