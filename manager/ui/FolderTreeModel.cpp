/*
 * Models the PC folder tree for a Qt view. An invisible root holds "Computer", whose children are
 * volume nodes, with folder nodes below them; each Node owns its children and points back to its
 * parent. Children are read from disk lazily in fetchMore, and its listed flag keeps a node from
 * being read twice, while hasChildren only asks whether one sub-folder exists. Reveal, Find,
 * Reload, Resync and Renamed search or change the listed part and announce each row insertion,
 * removal or move to views through the begin/end pairs.
 */
#include "FolderTreeModel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileIconProvider>
#include <QStorageInfo>

#include <algorithm>
#include <cstring>

namespace murmex::ui {

namespace {

// Enough folders for any real tree; a hostile file system cannot make the
// listing run forever.
constexpr int kMaxFolders = 100000;

// fstatat follows links, so a link that leads to a folder counts as a folder; a failed stat counts
// as not a folder.
bool IsFolderAt(int dirFd, const char* name) {
    struct stat st {};
    return fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The order of folders in the tree: by name without case.
bool FolderNameLess(const QByteArray& a, const QByteArray& b) {
    // Names are decoded with the local 8-bit codec only for comparing; the stored bytes are left
    // unchanged.
    return QString::fromLocal8Bit(a).compare(QString::fromLocal8Bit(b), Qt::CaseInsensitive) < 0;
}

// Strips trailing slashes but keeps "/" itself: "/home//" gives "/home", while "/" stays "/".
QByteArray WithoutSlash(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    return path;
}

// Sub-folder names of path, sorted; stops early when onlyOne is set.
std::vector<QByteArray> SubFolders(const QByteArray& path, bool onlyOne) {
    std::vector<QByteArray> names;
    DIR* dir = opendir(path.constData());
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // When readdir gives no type, or gives a link, the entry is stat-ed to learn whether it
        // leads to a folder.
        const bool isFolder = e->d_type == DT_DIR || ((e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) &&
                                                      IsFolderAt(dirfd(dir), e->d_name));
        if (!isFolder) continue;
        names.emplace_back(e->d_name);
        // With onlyOne, the first folder found is enough to answer hasChildren. The cap stops the
        // list from growing without end.
        if (onlyOne || static_cast<int>(names.size()) >= kMaxFolders) break;
    }
    closedir(dir);
    // Sorting happens after reading, so an early stop sorts only the names read so far.
    std::sort(names.begin(), names.end(), FolderNameLess);
    return names;
}

}  // namespace

std::vector<QByteArray> MountedVolumes() {
    std::vector<QByteArray> mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) mounts.push_back(QFile::encodeName(volume.rootPath()));
    // Sorting brings equal mount points next to each other, so unique can collapse a root reported
    // twice into one entry.
    std::sort(mounts.begin(), mounts.end());  // "/" sorts first
    mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());
    return mounts;
}

struct FolderTreeModel::Node {
    enum class Kind { Invisible, Computer, Volume, Folder };
    Node(Kind k, QByteArray n, QString l) : kind(k), name(std::move(n)), label(std::move(l)) {}
    Kind kind;
    QByteArray name;  // volume: its mount point; folder: its own name
    QString label;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    bool listed = false;
    // -1 means not yet asked, 0 means no sub-folder and 1 means at least one; hasChildren fills it
    // in.
    int hasSubFolders = -1;  // unknown until asked

    // Built upward from the volume: folder "b" in folder "a" on volume "/" gives "/a/b/", and
    // volume "/mnt/x" gives "/mnt/x/".
    QByteArray Path() const {
        if (kind == Kind::Volume) return name.endsWith('/') ? name : name + '/';
        if (kind == Kind::Folder) return parent->Path() + name + '/';
        return {};
    }
};

FolderTreeModel::FolderTreeModel(QObject* parent, std::vector<QByteArray> volumes)
    : QAbstractItemModel(parent), volumes_(std::move(volumes)), invisible_(std::make_unique<Node>(Node{Node::Kind::Invisible, {}, {}})) {
    QFileIconProvider icons;
    folderIcon_ = icons.icon(QFileIconProvider::Folder);
    driveIcon_ = icons.icon(QFileIconProvider::Drive);
    computerIcon_ = icons.icon(QFileIconProvider::Computer);
    auto computer = std::make_unique<Node>(Node{Node::Kind::Computer, {}, tr("Computer")});
    computer->parent = invisible_.get();
    invisible_->children.push_back(std::move(computer));
    // The invisible root is marked listed so that fetchMore never lists it; its only child,
    // Computer, is added here by hand.
    invisible_->listed = true;
}

FolderTreeModel::~FolderTreeModel() = default;

QModelIndex FolderTreeModel::Root() const { return index(0, 0); }

FolderTreeModel::Node* FolderTreeModel::NodeOf(const QModelIndex& index) const {
    // An invalid index stands for the invisible root; every valid index carries its Node in the
    // internal pointer.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : invisible_.get();
}

QModelIndex FolderTreeModel::IndexOf(Node* node) const {
    // The row is found by searching the parent's children, so the cost grows with the number of
    // siblings.
    if (!node || node == invisible_.get()) return {};
    const auto& siblings = node->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& n) { return n.get() == node; });
    return createIndex(static_cast<int>(it - siblings.begin()), 0, node);
}

QByteArray FolderTreeModel::PathOf(const QModelIndex& index) const { return NodeOf(index)->Path(); }

std::vector<std::unique_ptr<FolderTreeModel::Node>> FolderTreeModel::ListChildren(Node* node) const {
    std::vector<std::unique_ptr<Node>> children;
    if (node->kind == Node::Kind::Computer) {
        // Mount points given to the constructor replace the machine's own. They are sorted and
        // deduplicated here as well, since the given list may come in any order.
        std::vector<QByteArray> mounts = volumes_.empty() ? MountedVolumes() : volumes_;
        std::sort(mounts.begin(), mounts.end());  // "/" sorts first
        mounts.erase(std::unique(mounts.begin(), mounts.end()), mounts.end());
        for (const QByteArray& m : mounts)
            children.push_back(std::make_unique<Node>(Node::Kind::Volume, m, QFile::decodeName(m)));
    } else {
        for (const QByteArray& name : SubFolders(node->Path(), false))
            children.push_back(std::make_unique<Node>(Node::Kind::Folder, name, QFile::decodeName(name)));
    }
    for (auto& child : children) child->parent = node;
    return children;
}

QModelIndex FolderTreeModel::Reveal(const QByteArray& path) {
    QModelIndex at = Root();
    // Root is Computer, and listing it gives the volumes.
    fetchMore(at);
    // The volume holding the path: the longest mount point that begins it.
    Node* best = nullptr;
    // Longest match wins: for "/mnt/usb/a" with volumes "/" and "/mnt/usb", both "/" and
    // "/mnt/usb/" begin the path, and "/mnt/usb/" is chosen.
    for (auto& v : NodeOf(at)->children)
        if (path.startsWith(v->Path()) && (!best || v->Path().size() > best->Path().size())) best = v.get();
    if (!best) return at;
    at = IndexOf(best);
    // The rest of the path is split at '/'; empty parts from doubled or trailing slashes are
    // skipped.
    const QList<QByteArray> parts = path.mid(best->Path().size()).split('/');
    for (const QByteArray& part : parts) {
        if (part.isEmpty()) continue;
        fetchMore(at);
        Node* node = NodeOf(at);
        const auto it = std::find_if(node->children.begin(), node->children.end(),
                                     [&](const auto& n) { return n->name == part; });
        // A part with no listed folder of that name stops the descent, and the deepest folder
        // found so far is returned.
        if (it == node->children.end()) break;
        at = IndexOf(it->get());
    }
    return at;
}

void FolderTreeModel::Reload(const QModelIndex& index) {
    Node* node = NodeOf(index);
    // The invisible root is never reset, since it holds Computer.
    if (node->kind == Node::Kind::Invisible) return;
    if (!node->children.empty()) {
        // The removal is announced before the nodes are destroyed, so views let go of their
        // indexes first.
        beginRemoveRows(index, 0, static_cast<int>(node->children.size()) - 1);
        node->children.clear();
        endRemoveRows();
    }
    // The node becomes unlisted with an unknown sub-folder answer, so the next expand reads it
    // from disk again.
    node->listed = false;
    node->hasSubFolders = -1;
}

void FolderTreeModel::Resync() { ResyncBelow(invisible_.get()); }

std::size_t FolderTreeModel::SortedPlace(const Node* node, const QByteArray& name) const {
    const auto& c = node->children;
    // Returns the first child whose name sorts after name, or the end when none does; an equal
    // name goes after the children already there.
    return static_cast<std::size_t>(
        std::find_if(c.begin(), c.end(), [&](const auto& n) { return FolderNameLess(name, n->name); }) - c.begin());
}

void FolderTreeModel::ResyncBelow(Node* node) {
    if (node->kind == Node::Kind::Folder || node->kind == Node::Kind::Volume) {
        if (!node->listed) {
            // An unlisted node has no children to keep, so only its cached sub-folder answer is
            // dropped.
            node->hasSubFolders = -1;  // asked again when shown
            return;
        }
        const std::vector<QByteArray> onDisk = SubFolders(node->Path(), false);
        const QModelIndex parent = IndexOf(node);
        // The walk goes backwards, so erasing a row does not shift the rows still to be checked.
        for (int i = static_cast<int>(node->children.size()) - 1; i >= 0; --i) {
            const QByteArray& name = node->children[static_cast<std::size_t>(i)]->name;
            if (std::find(onDisk.begin(), onDisk.end(), name) != onDisk.end()) continue;
            beginRemoveRows(parent, i, i);
            node->children.erase(node->children.begin() + i);
            endRemoveRows();
        }
        // Each new folder is inserted at its sorted place among the kept ones, so the children
        // stay in name order.
        for (const QByteArray& name : onDisk) {
            const auto& c = node->children;
            if (std::any_of(c.begin(), c.end(), [&](const auto& n) { return n->name == name; })) continue;
            const std::size_t at = SortedPlace(node, name);
            auto child = std::make_unique<Node>(Node::Kind::Folder, name, QFile::decodeName(name));
            child->parent = node;
            beginInsertRows(parent, static_cast<int>(at), static_cast<int>(at));
            node->children.insert(node->children.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
            endInsertRows();
        }
    }
    // Computer and the invisible root only pass the walk on, so the volume list is not reread. New
    // children are unlisted and return at once.
    for (auto& child : node->children) ResyncBelow(child.get());
}

QModelIndex FolderTreeModel::Find(const QByteArray& path) const {
    const QByteArray wanted = WithoutSlash(path);
    // Down the listed items whose paths begin the wanted one.
    Node* node = invisible_->children.front().get();
    while (node) {
        Node* next = nullptr;
        for (auto& child : node->children) {
            const QByteArray p = WithoutSlash(child->Path());
            if (p == wanted) return IndexOf(child.get());
            // A child is followed when its path plus '/' begins the wanted one ("/" is taken as it
            // is). The longest such path is chosen, so for "/mnt/usb/a" the volume "/mnt/usb"
            // beats "/".
            if (wanted.startsWith(p == "/" ? p : p + '/') && (!next || p.size() > WithoutSlash(next->Path()).size()))
                next = child.get();
        }
        // The loop ends when no listed child leads further, so a path inside an unlisted folder
        // gives an invalid index.
        node = next;
    }
    return {};
}

void FolderTreeModel::Renamed(const QByteArray& oldPath, const QByteArray& newName) {
    const QModelIndex at = Find(oldPath);
    Node* node = NodeOf(at);
    // Only folder nodes are renamed; volumes and Computer are left unchanged.
    if (!at.isValid() || node->kind != Node::Kind::Folder) return;
    Node* parent = node->parent;
    const int from = at.row();
    // The place among the others, counted as if the item were not there.
    auto others = std::move(parent->children[static_cast<std::size_t>(from)]);
    parent->children.erase(parent->children.begin() + from);
    const int to = static_cast<int>(SortedPlace(parent, newName));
    parent->children.insert(parent->children.begin() + from, std::move(others));
    node->name = newName;
    node->label = QFile::decodeName(newName);
    if (to != from) {
        // Qt counts the destination before the move: one further when moving down.
        beginMoveRows(at.parent(), from, from, at.parent(), to > from ? to + 1 : to);
        auto moving = std::move(parent->children[static_cast<std::size_t>(from)]);
        parent->children.erase(parent->children.begin() + from);
        parent->children.insert(parent->children.begin() + to, std::move(moving));
        endMoveRows();
    }
    // The row may have changed, so the index is made again for dataChanged.
    const QModelIndex now = IndexOf(node);
    emit dataChanged(now, now);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return {};
    // hasIndex has already checked row against rowCount, so the child exists.
    return createIndex(row, column, NodeOf(parent)->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    // Computer's parent is the invisible root, which IndexOf turns into an invalid index, as Qt
    // expects for top-level items.
    return IndexOf(NodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.column() > 0) return 0;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Node* node = NodeOf(index);
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole) return node->label;
    if (role == Qt::DecorationRole)
        return node->kind == Node::Kind::Computer ? computerIcon_
               : node->kind == Node::Kind::Volume ? driveIcon_
                                                  : folderIcon_;
    return {};
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (NodeOf(index)->kind == Node::Kind::Folder) f |= Qt::ItemIsEditable;
    return f;
}

bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    // The model itself does not rename anything: it passes the new name to the owner and returns
    // false, so the label stays as it was until the owner updates the tree.
    emit LabelEdited(index, value.toString());
    return false;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    Node* node = NodeOf(parent);
    // Once a node is listed, its real children answer the question.
    if (node->listed) return !node->children.empty();
    // Computer and the invisible root are treated as having children before they are listed.
    if (node->kind != Node::Kind::Folder && node->kind != Node::Kind::Volume) return true;
    // One sub-folder is enough, and the answer is kept until Reload or Resync clears it.
    if (node->hasSubFolders < 0) node->hasSubFolders = SubFolders(node->Path(), true).empty() ? 0 : 1;
    return node->hasSubFolders == 1;
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const { return !NodeOf(parent)->listed; }

void FolderTreeModel::fetchMore(const QModelIndex& parent) {
    Node* node = NodeOf(parent);
    if (node->listed) return;
    // The flag is set before reading, so a folder that turns out empty is not read again, and
    // hasChildren then reports no children.
    node->listed = true;
    auto children = ListChildren(node);
    if (children.empty()) return;
    beginInsertRows(parent, 0, static_cast<int>(children.size()) - 1);
    node->children = std::move(children);
    endInsertRows();
}

}  // namespace murmex::ui
