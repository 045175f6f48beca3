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

ScriptedUser::ScriptedUser() {
    connect(&timer_, &QTimer::timeout, this, &ScriptedUser::Answer);
    timer_.start(10);
}

void ScriptedUser::Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes << box->text();
        if (onBox) onBox(box);
        QMessageBox::StandardButton wanted = QMessageBox::Yes;
        if (!buttons.empty()) {
            wanted = buttons.front();
            buttons.pop_front();
        } else if (!answers.empty()) {
            wanted = answers.front() ? QMessageBox::Yes : QMessageBox::No;
            answers.pop_front();
        }
        QAbstractButton* button = box->button(wanted);
        if (!button) button = box->button(QMessageBox::Ok);
        if (button) button->click();
        else box->done(0);
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        ++fileDialogs;
        if (files.empty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(files.front());
        files.pop_front();
        static_cast<QDialog*>(dialog)->accept();
    } else if (auto* other = qobject_cast<QDialog*>(modal)) {
        if (onDialog) onDialog(other);
        other->accept();
    }
}

CardWithMessages::CardWithMessages(std::uint32_t variant, int voice, std::uint32_t folder) {
    image = dir.File("card.tmf");
    const VariantDescriptor* v = FindVariant(variant);
    MakeFormattedImage(*v, image);
    MountedCard card(image);
    if (!card.Mount()) throw std::runtime_error("card does not mount");
    for (int i = 0; i < voice; ++i)
        if (!AddMessage(card.Recorder(), card.StoreDevice(), folder, Pattern(v->blockSize / 2, static_cast<std::uint8_t>(i + 1)), 0))
            throw std::runtime_error("no room for a message");
    if (!card.Store().WriteBack()) throw std::runtime_error("write-back failed");
    card.Device().Close();
}

QStringList UnnamedWidgets(QWidget* window) {
    QStringList unnamed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool readOrClicked = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                   qobject_cast<QAbstractItemView*>(w) || qobject_cast<QProgressBar*>(w) ||
                                   qobject_cast<QLabel*>(w);
        if (!readOrClicked || !w->isVisibleTo(window)) continue;
        // A viewport's or a combo's own inner views are named by their owner.
        if (qobject_cast<QAbstractItemView*>(w) && qobject_cast<QComboBox*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString(w->metaObject()->className()) + " " + w->objectName();
    }
    return unnamed;
}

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
    const int row = frame.Files()->RowOfName(name);
    QVERIFY2(row >= 0, name.constData());
    frame.Files()->SelectRow(row, true);
    frame.Files()->Selection()->setCurrentIndex(frame.Files()->Model()->index(row, 0), QItemSelectionModel::NoUpdate);
}

ShownDialogs::ShownDialogs() : convert(&wave, [](std::uint32_t) {}), select(mode) {
    for (QWidget* dialog : All()) dialog->show();
}

Bench::Bench(int messages, std::uint32_t variant) : card(variant, messages) {
    frame.OpenPath(QString::fromStdString(pc.Path()));
    frame.resize(1000, 600);
    frame.show();
    frame.activateWindow();
    QTRY_COMPARE(frame.Files()->Folder(), QByteArray::fromStdString(pc.Folder()));
}

bool Bench::Connect() { return frame.ConnectImage(QString::fromStdString(card.image)); }

void Bench::WaitForJob() {
    QSignalSpy done(&frame, &ui::CMainFrame::JobFinished);
    QVERIFY(done.wait(60000));
}

void ClickRow(ui::ListPane& pane, int row, Qt::KeyboardModifiers modifiers) {
    QTreeView* view = pane.DetailsView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(pane.Model()->index(row, 0)).center());
}

QStringList Column(const ui::ListPane& pane, int column) {
    QStringList texts;
    for (int r = 0; r < pane.Model()->rowCount(); ++r) texts << pane.Model()->Row(r).texts.value(column);
    return texts;
}

bool Desk::Exists(const std::string& name) const { return std::filesystem::exists(pc.File(name)); }

}  // namespace murmex::test
