// The main frame's PC side commands: opening files, the clipboard, new
// folders, renames and deletes.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QMimeData>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Boxes.h"
#include "CDirTreeView.h"
#include "CFileListView.h"
#include "CMainFrame.h"
#include "ClipboardFiles.h"
#include "FolderTreeModel.h"
#include "EntryNames.h"
#include "FileSelection.h"
#include "ProgramDirectory.h"
#include "Texts.h"
#include "UiIds.h"

namespace murmex::ui {

// Files that views::OpensWithPlayer picks go to MXDPlayer.exe from the program's folder, started
// detached with the program folder as working directory; without that player the file is converted
// to WAV instead, and any other file goes to the desktop's opener.
void CMainFrame::OpenFile(int row) {
    const QByteArray name = files_->NameOf(row);
    const QString path = QFile::decodeName(currentFolder_ + name);
    if (views::OpensWithPlayer(name.toStdString())) {
        const QString player = QString::fromStdString(platform::ProgramPath("MXDPlayer.exe"));
        if (QFile::exists(player)) {
            QProcess::startDetached(player, {path}, QString::fromStdString(programDirectory_));
            return;
        }
        // ConvertRows only takes rows whose lower-case extension is mxd, and it does nothing when
        // no folder is listed or a job is running.
        ConvertRows({row}, ConvertKind::ToWave);
        return;
    }
    OpenWithDesktop(row);
}

// The opener runs asynchronously and this returns at once; the QProcess is parented to the frame
// and deletes itself later, from whichever handler sees its end.
void CMainFrame::OpenWithDesktop(int row) {
    const QString path = QFile::decodeName(currentFolder_ + files_->NameOf(row));
    // The desktop's opener says by its exit status whether it found a program.
    auto* opener = new QProcess(this);
    opener->setWorkingDirectory(QFile::decodeName(currentFolder_));
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // Posted: the opener reports from inside its own signals.
    const auto report = [this, path](const QString& why) {
        QMetaObject::invokeMethod(
            this, [this, path, why] { ShowBox(this, tr("%1 could not be opened: %2").arg(path, why)); },
            Qt::QueuedConnection);
    };
    connect(opener, &QProcess::errorOccurred, this, [opener, report](QProcess::ProcessError error) {
        // Other errors, such as a crash, are also followed by finished, whose handler reports them
        // and frees the opener, so only a failed start is handled here.
        if (error != QProcess::FailedToStart) return;
        report(tr("xdg-open could not be started"));
        opener->deleteLater();
    });
    connect(opener, &QProcess::finished, this, [opener, report](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0) report(tr("xdg-open ended with status %1").arg(code));
    });
    opener->start("xdg-open", {path});
}

// Either format is enough, since Paste reads the copied-files list first and the URI list
// otherwise.
bool CMainFrame::ClipboardHasFiles() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasFormat(views::kUriListFormat) || data->hasFormat(views::kCopiedFilesFormat));
}

namespace {

namespace fs = std::filesystem;

// Trailing slashes go but the root stays: "/home/a//" becomes "/home/a", and "/" stays "/".
QByteArray WithoutSlash(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path;
}

// Compares normalized strings without resolving links; the '/' check keeps "/a/bc" from counting
// as inside "/a/b", and a path counts as inside itself.
bool Inside(const fs::path& path, const fs::path& folder) {
    const auto p = path.lexically_normal().string(), f = folder.lexically_normal().string();
    return p == f || (p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/');
}

// Copies, or moves by renaming; across file systems a move copies the whole
// entry first and removes the source only after the copy is complete.
bool Transfer(const fs::path& from, const fs::path& to, bool move, std::string& error) {
    std::error_code ec;
    if (move) {
        fs::rename(from, to, ec);
        if (!ec) return true;
        if (ec != std::errc::cross_device_link) return error = ec.message(), false;
        ec.clear();
    }
    // recursive copies a folder's contents, and copy_symlinks copies links as links rather than
    // what they point to.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        error = QObject::tr("copy failed").toStdString() + " (" + ec.message() + ")";
        // The message is built before ec is reused here, so it names the copy's error, not the
        // cleanup's.
        fs::remove_all(to, ec);  // no half copy is left behind
        return false;
    }
    // The comma runs remove_all first and then tests the ec it set.
    if (move && (fs::remove_all(from, ec), ec)) {
        error = QObject::tr("copied, but the original could not be removed").toStdString() + " (" + ec.message() + ")";
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Moves the entry into the trash; the home trash (the freedesktop layout
// under the user's data folder) is made first when it is missing, so the
// entry never lands in a trash folder of the working directory.
bool MoveToTrash(const QByteArray& path, QString& why) {
    // On Linux this is usually ~/.local/share, so the trash is ~/.local/share/Trash with its files
    // and info folders; mkpath also succeeds when they already exist.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) {
        why = QObject::tr("there is no home folder for the trash");
        return false;
    }
    const QString trash = data + "/Trash";
    for (const char* part : {"/files", "/info"}) {
        if (!QDir().mkpath(trash + part)) {
            why = QObject::tr("the trash %1 cannot be made").arg(trash);
            return false;
        }
    }
    // The trash is set to owner-only access each time.
    QFile::setPermissions(trash, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile entry(QFile::decodeName(path));
    if (entry.moveToTrash()) return true;
    why = entry.errorString();
    return false;
}

}  // namespace

// The tree's selected folder when the tree has focus and one is selected, otherwise the listed
// folder; empty when neither exists, and callers then do nothing.
QByteArray CMainFrame::CommandFolder() const {
    return tree_->hasFocus() && !tree_->CurrentPath().isEmpty() ? tree_->CurrentPath() : currentFolder_;
}

// From the tree, at most one path, its trailing slash removed so it names the folder itself; from
// the list, every selected entry.
std::vector<QByteArray> CMainFrame::CommandEntries() const {
    std::vector<QByteArray> paths;
    if (tree_->hasFocus()) {
        if (!tree_->CurrentPath().isEmpty()) paths.push_back(WithoutSlash(tree_->CurrentPath()));
    } else {
        for (const auto& entry : files_->SelectedEntries()) paths.push_back(entry.path);
    }
    return paths;
}

void CMainFrame::NewFolder() {
    const QByteArray parent = CommandFolder();
    if (parent.isEmpty()) return;
    const bool inTree = tree_->hasFocus();
    // On failure the box shows the text for the current errno.
    const auto name = views::CreateUniqueFolder(parent.toStdString(), Text(text::kNewFolder));
    if (!name) {
        ShowBox(this, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // The refresh comes first because the lookups below find the new folder by name.
    Notify(kNotifyRefreshTree);
    // The new name is edited where the user asked for the folder.
    const QByteArray created = QByteArray::fromStdString(*name);
    if (inTree) {
        tree_->EditFolder(parent + created);
    } else if (parent == currentFolder_) {
        const int row = files_->RowOfName(created);
        if (row >= 0) files_->EditLabel(row);
    }
}

// Both formats carry the same paths; the copied-files bytes are kept as cutList_ on Cut and
// cleared on Copy, so Paste can recognise this program's own Cut.
void CMainFrame::PutOnClipboard(views::ClipboardAction action) {
    std::vector<std::string> paths;
    for (const QByteArray& p : CommandEntries()) paths.push_back(p.toStdString());
    if (paths.empty()) return;
    auto* data = new QMimeData;
    data->setData(views::kUriListFormat, QByteArray::fromStdString(views::EncodeUriList(paths)));
    const QByteArray copied = QByteArray::fromStdString(views::EncodeCopiedFiles(action, paths));
    data->setData(views::kCopiedFilesFormat, copied);
    cutList_ = action == views::ClipboardAction::Cut ? copied : QByteArray();
    QApplication::clipboard()->setMimeData(data);
}

void CMainFrame::Paste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return;
    const QByteArray copied = data->data(views::kCopiedFilesFormat);
    const views::ClipboardFileList list =
        copied.isEmpty() ? views::ParseUriList(data->data(views::kUriListFormat).toStdString())
                         : views::ParseCopiedFiles(copied.toStdString());
    // Only our own Cut, still on the clipboard, moves; anything else copies.
    const bool move = !cutList_.isEmpty() && copied == cutList_;
    // In the list, a single selected folder becomes the target: selecting "docs" in "/home/a/"
    // pastes into "/home/a/docs/".
    QByteArray target = CommandFolder();
    if (!tree_->hasFocus()) {
        const auto selected = files_->SelectedEntries();
        if (selected.size() == 1 && selected[0].folder) target = selected[0].path + '/';
    }
    if (target.isEmpty()) return;
    const fs::path folder(WithoutSlash(target).toStdString());
    QStringList failures;
    for (const std::string& source : list.paths) {
        const fs::path from(source);
        // Refuses a folder pasted into itself or below it: source "/a/b" with target "/a/b/c"
        // fails.
        if (Inside(folder, from)) {
            failures << tr("%1: a folder cannot go into itself").arg(QFile::decodeName(QByteArray::fromStdString(source)));
            continue;
        }
        // With no free name the entry fails with an empty reason after its path.
        const auto name = views::FreeFileName(folder.string(), from.filename().string());
        std::string error;
        if (!name || !Transfer(from, folder / *name, move, error))
            failures << QFile::decodeName(QByteArray::fromStdString(source)) + ": " + QString::fromStdString(error);
    }
    // Entries the clipboard lists that are not local files are counted, not pasted.
    if (list.rejected > 0) failures << tr("%n clipboard entries are not local files", nullptr, static_cast<int>(list.rejected));
    // After a move the clipboard is cleared even when some entries failed, so a second paste
    // cannot try to move them again.
    if (move) {
        QApplication::clipboard()->clear();
        cutList_.clear();
    }
    if (!failures.isEmpty()) ShowBox(this, failures.join('\n'));
    Notify(kNotifyRefreshTree);
}

void CMainFrame::DeleteEntries(bool permanently) {
    const std::vector<QByteArray> paths = CommandEntries();
    if (paths.empty()) return;
    // A permanent delete cannot be undone, so it is asked first.
    if (permanently && !AskBox(this, tr("Delete %n item(s) permanently?", nullptr, static_cast<int>(paths.size()))))
        return;
    QStringList failures;
    for (const QByteArray& path : paths) {
        std::error_code ec;
        QString why;
        // Permanent deletes remove whole folders with remove_all; the rest go through MoveToTrash.
        const bool done = permanently ? (fs::remove_all(path.toStdString(), ec), !ec) : MoveToTrash(path, why);
        if (permanently && ec) why = QString::fromStdString(ec.message());
        if (!done) failures << QFile::decodeName(path) + (why.isEmpty() ? QString() : ": " + why);
    }
    if (!failures.isEmpty()) ShowBox(this, tr("Could not delete:") + "\n" + failures.join('\n'));
    // The current folder may have gone with a deleted folder.
    if (!currentFolder_.isEmpty() && !views::IsListableFolder(currentFolder_.toStdString())) {
        SetCurrentFolder(QByteArray::fromStdString(views::NearestListableFolder(currentFolder_.toStdString())));
        Post(kNotifyShowTreeFolder);
    }
    Notify(kNotifyRefreshTree);
}

void CMainFrame::Rename(const QByteArray& oldPath, const QString& newName) {
    // The name is checked in its on-disk encoding, as rename will use it.
    const std::string name = QFile::encodeName(newName).toStdString();
    if (!views::IsAcceptableName(name)) {
        ShowBox(this, tr("\"%1\" cannot be a name.").arg(newName));
        return;
    }
    const fs::path from(WithoutSlash(oldPath).toStdString());
    // The name as it was: nothing to do, nothing to say.
    if (from.filename() == name) return;
    const fs::path to = from.parent_path() / name;
    std::error_code ec;
    // Renaming never replaces an entry.
    if (fs::exists(fs::symlink_status(to, ec))) {
        ShowBox(this, tr("%1 already exists.").arg(QFile::decodeName(QByteArray::fromStdString(to.string()))));
        return;
    }
    fs::rename(from, to, ec);
    if (ec) {
        ShowBox(this, QString::fromStdString(ec.message()));
        return;
    }
    // The tree's item keeps its place in the tree and what is open below it.
    tree_->Folders()->Renamed(QByteArray::fromStdString(from.string()), QByteArray::fromStdString(name));
    const std::string current = currentFolder_.toStdString();
    // The listed folder's prefix is rewritten when it is the renamed entry or lies below it: from
    // "/a/old", "/a/old/sub/" becomes "/a/new/sub/".
    if (Inside(current, from))
        SetCurrentFolder(QByteArray::fromStdString(to.string() + current.substr(from.string().size())));
    Notify(kNotifyRefreshTree);
}

}  // namespace murmex::ui
