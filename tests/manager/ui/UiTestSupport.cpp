/*
 * Builds the fixtures the window tests share: a formatted card image with messages, a main window
 * on its own PC folder, a window paired with a card that can connect and wait for a job, the
 * dialogs shown together, and helpers to click a list row and read a column. Window fixtures open
 * their folder, show and activate the frame, then wait until the file list reports that folder
 * before the test goes on. Card images are written back and their device closed before any window
 * uses them.
 */
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "CFileListView.h"
#include "VariantTable.h"

namespace murmex::test {

// Formats an image of the variant, mounts it and adds `voice` messages to the folder. Each message
// is half a block of Pattern data with i + 1 as its byte. Every failure throws, so a fixture never
// starts on a partial card. The variant must be one FindVariant knows, since v is dereferenced
// directly.
CardWithMessages::CardWithMessages(std::uint32_t variant, int voice, std::uint32_t folder) {
    image = dir.File("card.tmf");
    const VariantDescriptor* v = FindVariant(variant);
    MakeFormattedImage(*v, image);
    MountedCard card(image);
    if (!card.Mount()) throw std::runtime_error("card does not mount");
    for (int i = 0; i < voice; ++i)
        if (!AddMessage(card.Recorder(), card.StoreDevice(), folder, Pattern(v->blockSize / 2, static_cast<std::uint8_t>(i + 1)), 0))
            throw std::runtime_error("no room for a message");
    // Writing back and closing the device leaves the messages in the image file once the mounted
    // card goes out of scope.
    if (!card.Store().WriteBack()) throw std::runtime_error("write-back failed");
    card.Device().Close();
}

// QTRY_COMPARE polls until the list has loaded the folder, so tests start on its contents rather
// than an empty list; the focus then goes to the view.
Desk::Desk() {
    frame.OpenPath(QString::fromStdString(pc.Path()));
    frame.show();
    frame.activateWindow();
    QTRY_COMPARE(frame.Files()->Folder(), QByteArray::fromStdString(pc.Folder()));
    frame.Files()->CurrentView()->setFocus();
}

void Desk::Select(const QByteArray& name) {
    // The commands follow the keyboard focus, which needs the window active.
    QApplication::setActiveWindow(&frame);
    QTRY_VERIFY(QApplication::activeWindow() == &frame);
    frame.Files()->Refresh();
    frame.Files()->CurrentView()->setFocus();
    frame.Files()->Selection()->clearSelection();
    // A negative row fails the test and reports the missing name.
    const int row = frame.Files()->RowOfName(name);
    QVERIFY2(row >= 0, name.constData());
    frame.Files()->SelectRow(row, true);
    // NoUpdate moves the current index onto the row without altering the selection just made, so
    // later key presses start from that row.
    frame.Files()->Selection()->setCurrentIndex(frame.Files()->Model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

// wave is declared before convert and so is built first, and convert takes its address with a
// callback that ignores its argument. mode is declared ahead of the dialogs, so it is initialised
// before select uses it.
ShownDialogs::ShownDialogs() : convert(&wave, [](std::uint32_t) {}), select(mode) {
    for (QWidget* dialog : All()) dialog->show();
}

// card is declared before frame and is built first; Connect later opens that image. The fixed size
// keeps row positions and the empty area below the rows where tests click.
Bench::Bench(int messages, std::uint32_t variant) : card(variant, messages) {
    frame.OpenPath(QString::fromStdString(pc.Path()));
    frame.resize(1000, 600);
    frame.show();
    frame.activateWindow();
    QTRY_COMPARE(frame.Files()->Folder(), QByteArray::fromStdString(pc.Folder()));
}

bool Bench::Connect() { return frame.ConnectImage(QString::fromStdString(card.image)); }

// The spy is attached before waiting, and wait returns true once JobFinished is emitted within 60
// s; a timeout fails the test. A job that finished before the spy existed is not seen, so call
// this right after starting a job.
void Bench::WaitForJob() {
    QSignalSpy done(&frame, &ui::CMainFrame::JobFinished);
    QVERIFY(done.wait(60000));
}

void ClickRow(ui::ListPane& pane, int row, Qt::KeyboardModifiers modifiers) {
    QTreeView* view = pane.DetailsView();
    // Clicks the centre of the row's first cell as laid out in the details view, so the row must
    // be visible.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(pane.Model()->index(row, 0)).center());
}

QStringList Column(const ui::ListPane& pane, int column) {
    QStringList texts;
    // value(column) gives an empty string when a row has fewer texts, so short rows do not throw.
    for (int r = 0; r < pane.Model()->rowCount(); ++r) texts << pane.Model()->Row(r).texts.value(column);
    return texts;
}

// Looks at the PC folder on disk rather than the file list, so the result does not depend on
// whether the list has refreshed.
bool Desk::Exists(const std::string& name) const { return std::filesystem::exists(pc.File(name)); }

}  // namespace murmex::test
