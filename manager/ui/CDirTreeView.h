// The PC folder tree ("PC Folders"): selecting a folder makes it the current
// PC folder; labels rename folders.
#pragma once

#include <QTreeView>

namespace murmex::ui {

class FolderTreeModel;

class CDirTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit CDirTreeView(QWidget* parent = nullptr);

    FolderTreeModel* Folders() const { return model_; }
    // The folder of the tree's selection, with a trailing '/'; empty for none.
    QByteArray CurrentPath() const;
    // Opens the path down to the folder and selects it without telling anyone.
    void ShowFolder(const QByteArray& path);
    // Shows what is on disk in every branch listed so far, without telling
    // anyone; expanded branches stay expanded.
    void Resync();
    // Opens the branch down to the folder and edits its label.
    void EditFolder(const QByteArray& path);

signals:
    void FolderSelected(const QByteArray& path);
    void ContextMenuAt(const QPoint& globalPosition);
    void RenameRequested(const QByteArray& oldPath, const QString& newName);

private:
    FolderTreeModel* model_;
    bool quiet_ = false;
};

}  // namespace murmex::ui
