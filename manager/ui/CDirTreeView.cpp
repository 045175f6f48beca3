/*
 * Shows the PC folder tree from a FolderTreeModel and turns the user's actions into signals: a new
 * current folder, a context menu at a screen point, or a folder label renamed to a non-empty name.
 * Moves made by code (ShowFolder, Resync) set quiet_ around the change, so the currentChanged
 * handler emits nothing for them.
 */
#include "CDirTreeView.h"

#include <QHeaderView>

#include "FolderTreeModel.h"

namespace murmex::ui {

CDirTreeView::CDirTreeView(QWidget* parent) : QTreeView(parent), model_(new FolderTreeModel(this)) {
    setObjectName("CDirTreeView");
    setAccessibleName(tr("PC Folders"));
    setModel(model_);
    header()->hide();
    // Labels open for editing only on the edit key or a click on an already selected item.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setContextMenuPolicy(Qt::CustomContextMenu);
    expand(model_->Root());
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!quiet_ && current.isValid()) emit FolderSelected(model_->PathOf(current));
    });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex at = indexAt(p);
        // A right-click on a row first makes that row current, with the selection model's signals
        // blocked so no FolderSelected goes out. On empty space the current row stays, and the
        // menu is still asked for.
        if (at.isValid()) {
            const QSignalBlocker quiet(selectionModel());
            setCurrentIndex(at);
        }
        emit ContextMenuAt(viewport()->mapToGlobal(p));
    });
    connect(model_, &FolderTreeModel::LabelEdited, this, [this](const QModelIndex& index, const QString& name) {
        // An emptied label is ignored. The index's path is still the old one, so it names the
        // folder being renamed.
        if (!name.isEmpty()) emit RenameRequested(model_->PathOf(index), name);
    });
}

QByteArray CDirTreeView::CurrentPath() const { return model_->PathOf(currentIndex()); }

void CDirTreeView::ShowFolder(const QByteArray& path) {
    // An empty path selects the root.
    const QModelIndex at = path.isEmpty() ? model_->Root() : model_->Reveal(path);
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent()) expand(up);
    quiet_ = true;
    setCurrentIndex(at);
    quiet_ = false;
    scrollTo(at);
}

void CDirTreeView::EditFolder(const QByteArray& path) {
    const QModelIndex at = model_->Reveal(path);
    // Only the exact folder is edited. The revealed index's path must equal the given path with a
    // trailing '/' (for example "/a/b" is compared as "/a/b/"); otherwise nothing is opened for
    // editing.
    if (model_->PathOf(at) != (path.endsWith('/') ? path : path + '/')) return;
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent()) expand(up);
    scrollTo(at);
    edit(at);
}

void CDirTreeView::Resync() {
    // A removed current item hands the current to a neighbour: not a choice
    // of the user's.
    quiet_ = true;
    model_->Resync();
    quiet_ = false;
}

}  // namespace murmex::ui
