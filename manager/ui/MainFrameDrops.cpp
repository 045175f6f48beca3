// The main frame's drops: PC files onto the recorder list go up as ToVr
// does, messages onto the file list or a tree folder come down as ToPC does,
// files from another program elsewhere open their folder. A drop that cannot
// be taken now says why in the status bar.
#include <QDropEvent>
#include <QFile>
#include <QListView>
#include <QMimeData>
#include <QTreeView>

#include "CDirTreeView.h"
#include "CFileListView.h"
#include "CMainFrame.h"
#include "CVRListView.h"
#include "FolderTreeModel.h"
#include "PaneDrops.h"

namespace murmex::ui {

void CMainFrame::WatchDrops() {
    setAcceptDrops(true);
    tree_->viewport()->setAcceptDrops(true);
    dropAreas_ = {tree_->viewport(), files_->IconView()->viewport(), files_->DetailsView()->viewport(),
                  recorderList_->IconView()->viewport(), recorderList_->DetailsView()->viewport()};
    for (QWidget* area : dropAreas_) area->installEventFilter(this);
}

CMainFrame::DropPlan CMainFrame::PlanDrop(QObject* target, const QMimeData* data, const QPoint& at) const {
    DropPlan plan;
    if (!data) return plan;
    // Only messages the list shows now: a drag from an earlier listing or
    // from elsewhere names nothing else.
    std::vector<std::uint32_t> messages = DecodeMessages(data->data(kMessagesFormat));
    std::erase_if(messages, [this](std::uint32_t item) { return !recorderList_->Lists(item); });
    const bool ownFiles = data->hasFormat(kOwnFilesFormat);
    const std::vector<std::string> files = DroppedFiles(data);
    const bool onRecorder = target == recorderList_->IconView()->viewport() || target == recorderList_->DetailsView()->viewport();
    const bool onFiles = target == files_->IconView()->viewport() || target == files_->DetailsView()->viewport();
    const bool onTree = target == tree_->viewport();
    const auto refuse = [&](const QString& why) {
        plan.kind = DropPlan::Kind::Refused;
        plan.refusal = why;
        return plan;
    };
    if (onRecorder && !files.empty()) {
        if (job_) return refuse(tr("A job is running: the files were not sent to the recorder."));
        if (!IsConnected()) return refuse(tr("The recorder is not connected: the files were not sent to it."));
        if (CardReadOnly()) return refuse(tr("The card can only be read: the files were not sent to it."));
        plan.kind = DropPlan::Kind::Upload;
        plan.files = files;
        return plan;
    }
    if ((onFiles || onTree) && !messages.empty()) {
        if (job_) return refuse(tr("A job is running: the messages were not copied."));
        if (!IsConnected()) return refuse(tr("The recorder is not connected: the messages were not copied."));
        if (onTree) {
            const QModelIndex folder = tree_->indexAt(at);
            plan.folder = folder.isValid() ? tree_->Folders()->PathOf(folder) : QByteArray();
        } else {
            const QModelIndex row = files_->CurrentView()->indexAt(at);
            plan.folder = row.isValid() && files_->IsFolderRow(row.row()) ? files_->Folder() + files_->NameOf(row.row()) + '/'
                                                                           : files_->Folder();
        }
        if (plan.folder.isEmpty()) return refuse(tr("Drop the messages onto a folder."));
        plan.kind = DropPlan::Kind::Download;
        plan.items = messages;
        return plan;
    }
    // Files from another program: their folder is shown, as the program's
    // command line shows it.
    if (!files.empty() && !ownFiles && !onRecorder) {
        if (job_) return refuse(tr("A job is running: the dropped files were not opened."));
        plan.kind = DropPlan::Kind::Open;
        plan.files = files;
    }
    return plan;
}

bool CMainFrame::TakeDrop(QObject* target, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    QPoint at = drop->position().toPoint();
    if (target == this) {
        // A pane that cannot take events now (disabled while a job runs or
        // while not connected) hands its drops to the window: the pane under
        // the point is still the one the user meant.
        for (QWidget* area : dropAreas_) {
            const QPoint inside = area->mapFrom(this, at);
            if (area->isVisible() && area->rect().contains(inside)) {
                target = area;
                at = inside;
                break;
            }
        }
    }
    const DropPlan plan = PlanDrop(target, drop->mimeData(), at);
    if (plan.kind == DropPlan::Kind::None) {
        event->ignore();
        return true;  // the views themselves take no drops
    }
    if (plan.kind == DropPlan::Kind::Refused) {
        SetStatus(plan.refusal);
        event->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type != QEvent::Drop) return true;
    // The jobs start from the event loop, as the buttons' notifications do.
    QMetaObject::invokeMethod(
        this,
        [this, plan] {
            switch (plan.kind) {
            case DropPlan::Kind::Upload: UploadFiles(plan.files); break;
            case DropPlan::Kind::Download: DownloadTo(plan.items, plan.folder); break;
            case DropPlan::Kind::Open: OpenPath(QFile::decodeName(QByteArray::fromStdString(plan.files.front()))); break;
            default: break;
            }
        },
        Qt::QueuedConnection);
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (TakeDrop(watched, event)) return true;
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) { TakeDrop(this, event); }
void CMainFrame::dragMoveEvent(QDragMoveEvent* event) { TakeDrop(this, event); }
void CMainFrame::dropEvent(QDropEvent* event) { TakeDrop(this, event); }

}  // namespace murmex::ui
