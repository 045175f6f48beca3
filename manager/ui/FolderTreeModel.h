// The PC folder tree: the root "Computer", the mounted volumes below it ("/"
// first) and their sub-folders, each folder listed the first time it is
// expanded. Names keep their file-system bytes; the tree shows them decoded.
#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QIcon>

#include <memory>
#include <vector>

namespace murmex::ui {

// The mount points of the machine's volumes, sorted ("/" first).
std::vector<QByteArray> MountedVolumes();

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // volumes: the mount points under the root, "/" first; none: the
    // mounted volumes of the machine.
    explicit FolderTreeModel(QObject* parent = nullptr, std::vector<QByteArray> volumes = {});
    ~FolderTreeModel() override;

    QModelIndex Root() const;
    // The folder's path with a trailing '/'; empty for the root.
    QByteArray PathOf(const QModelIndex& index) const;
    // Lists the folders on the way down to path and returns its item, or
    // the deepest item found on the way.
    QModelIndex Reveal(const QByteArray& path);
    // Forgets what is listed below the item; it is listed again on expanding.
    void Reload(const QModelIndex& index);
    // Brings every folder listed so far in step with the disk: folders that
    // are gone are removed, new ones inserted in sort order, the others kept
    // with what is listed below them (so a view keeps them expanded).
    void Resync();
    // The listed item of the folder at path (trailing '/' or not); invalid
    // when it is not listed. Lists nothing.
    QModelIndex Find(const QByteArray& path) const;
    // The folder at oldPath was renamed to newName on disk: its item takes the
    // name and moves to its sorted place, keeping what is listed below it.
    void Renamed(const QByteArray& oldPath, const QByteArray& newName);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A folder label was edited; the owner renames and calls Reload.
    void LabelEdited(const QModelIndex& index, const QString& newName);

private:
    struct Node;
    Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(Node* node) const;
    std::vector<std::unique_ptr<Node>> ListChildren(Node* node) const;
    void ResyncBelow(Node* node);
    // Where a folder of that name goes among the node's sorted children.
    std::size_t SortedPlace(const Node* node, const QByteArray& name) const;

    std::vector<QByteArray> volumes_;
    std::unique_ptr<Node> invisible_;
    QIcon folderIcon_;
    QIcon driveIcon_;
    QIcon computerIcon_;
};

}  // namespace murmex::ui
