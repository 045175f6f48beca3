// The main frame's PC side commands: opening files, the clipboard, new
// folders, renames and deletes.
#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QMimeData>
#include <QProcess>

#include "CFileListView.h"
#include "CMainFrame.h"
#include "ClipboardFiles.h"
#include "FileSelection.h"
#include "ProgramDirectory.h"

namespace murmex::ui {

void CMainFrame::OpenFile(int row) {
    const QByteArray name = files_->NameOf(row);
    const QString path = QFile::decodeName(currentFolder_ + name);
    if (views::OpensWithPlayer(name.toStdString())) {
        const QString player = QString::fromStdString(platform::ProgramPath("MXDPlayer.exe"));
        if (QFile::exists(player)) {
            QProcess::startDetached(player, {path}, QString::fromStdString(programDirectory_));
            return;
        }
        ConvertRows({row}, ConvertKind::ToWave);
        return;
    }
    OpenWithDesktop(row);
}

void CMainFrame::OpenWithDesktop(int row) {
    const QString path = QFile::decodeName(currentFolder_ + files_->NameOf(row));
    QProcess::startDetached("xdg-open", {path}, QFile::decodeName(currentFolder_));
}

bool CMainFrame::ClipboardHasFiles() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasFormat(views::kUriListFormat) || data->hasFormat(views::kCopiedFilesFormat));
}

}  // namespace murmex::ui
