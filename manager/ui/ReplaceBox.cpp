/*
 * Builds and shows the question asked before a download overwrites a PC file, using the question's
 * text followed by the PC file's size and date and the message's length and stamp.
 */
#include "ReplaceBox.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "Boxes.h"
#include "FileListTexts.h"
#include "RecorderRows.h"

namespace murmex::ui {

QString ReplaceBox::Text(const ReplaceQuestion& question) {
    // The path holds file-system bytes, decoded with Qt's file-name encoding, and the size and
    // date are read from the file as it is now.
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(question.path)));
    const QString onPc = tr("On the PC: %1, %2")
                             .arg(Q(views::FileSizeText(static_cast<std::uint64_t>(file.size()))),
                                  Q(views::FileDateText(file.lastModified().toSecsSinceEpoch())));
    const QString onRecorder = tr("On the recorder: %1, %2")
                                   .arg(Q(views::SizeText(question.messageLength)), Q(views::DateText(question.messageStamp)));
    return Q(question.text) + "\n\n" + onPc + "\n" + onRecorder;
}

ReplaceAnswer ReplaceBox::Ask(QWidget* owner, const ReplaceQuestion& question) {
    QMessageBox box(QMessageBox::Question, ManagerCaption(), Text(question),
                    QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll, owner);
    box.setObjectName("MessageBox");
    // Enter answers Yes and Escape answers No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes: return ReplaceAnswer::Yes;
    case QMessageBox::YesToAll: return ReplaceAnswer::YesToAll;
    case QMessageBox::NoToAll: return ReplaceAnswer::NoToAll;
    // Every other result, such as closing the window, counts as No.
    default: return ReplaceAnswer::No;
    }
}

}  // namespace murmex::ui
