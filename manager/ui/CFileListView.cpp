/*
 * Lists one PC folder's entries in a ListPane, or the mounted volumes when no folder is set, and
 * keeps the list current. List reads the folder, builds one PaneRow per entry and keeps the
 * entries as snapshot_. Refresh rereads the folder and applies only the difference, matching rows
 * by the name in column 0. The selection drives facts_, the bitwise OR of each selected entry's
 * facts, sent out with FactsChanged. Drags, renames and SelectedEntries form paths by joining
 * folder_ with a row's name.
 */
#include "CFileListView.h"

#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>

#include <algorithm>
#include <unordered_map>

#include "FileListTexts.h"
#include "PaneDrops.h"
#include "FolderTreeModel.h"
#include "FileSelection.h"

namespace murmex::ui {

CFileListView::CFileListView(QWidget* parent) : ListPane(views::kFileListColumns, tr("PC Files"), parent) {
    setObjectName("CFileListView");
    Model()->SetEditable(true);
    Model()->SetDragData([this](const std::vector<int>& rows) {
        std::vector<std::string> paths;
        for (int row : rows) paths.push_back((folder_ + NameOf(row)).toStdString());
        // The volume list gives no drag data, since its rows are mount points, not entries of
        // folder_.
        return ShowsVolumes() ? nullptr : FilesDrag(paths);
    });
    // Each header click flips that column's direction in sort_ and re-sorts by it.
    connect(this, &ListPane::ColumnClicked, this, [this](int column) { SortBy(column, sort_.Toggle(column)); });
    // The facts follow the selection however it changes: mouse, keys, a
    // rubber band or an assistive tool.
    connect(Selection(), &QItemSelectionModel::selectionChanged, this, &CFileListView::RecomputeFacts);
    connect(this, &ListPane::RowActivated, this, &CFileListView::Activated);
    connect(this, &ListPane::EnterPressed, this, &CFileListView::Activated);
    connect(Model(), &PaneModel::LabelEdited, this, [this](int row, const QString& text) {
        if (!text.isEmpty() && !ShowsVolumes()) emit RenameRequested(folder_ + NameOf(row), text);
    });
}

PaneRow CFileListView::RowFor(const views::FileEntry& entry) {
    const FileTypes::Type& type = types_.Of(entry.name, entry.folder);
    const views::FileRow file = views::MakeFileRow(entry, type.name.toStdString());
    PaneRow row;
    // columns holds the raw values used for sorting and lookup by name; texts holds the shown
    // ones, with the name decoded from the file system's encoding.
    for (int c = views::kFileName; c <= views::kFileDate; ++c) row.columns.push_back(file.Column(c));
    row.texts = {QFile::decodeName(QByteArray::fromStdString(file.name)), QString::fromStdString(file.size),
                 type.name, QString::fromStdString(file.date)};
    row.icon = type.icon;
    row.data = file.item;
    return row;
}

bool CFileListView::List(const QByteArray& folder) {
    if (folder.isEmpty()) {
        ListVolumes();
        return true;
    }
    auto entries = views::ReadFolder(folder.toStdString());
    // On a read failure nothing changes: folder_, snapshot_ and the rows still show the previous
    // listing.
    if (!entries) return false;
    folder_ = folder;
    std::vector<PaneRow> rows;
    rows.reserve(entries->size());
    for (const views::FileEntry& e : *entries) rows.push_back(RowFor(e));
    snapshot_ = std::move(*entries);
    Model()->SetRows(std::move(rows));
    // A newly listed folder always starts sorted by name, ascending, whatever order the last
    // folder had.
    sort_.SetAscending(views::kFileName);
    SortBy(views::kFileName, true);
    RecomputeFacts();
    return true;
}

void CFileListView::ListVolumes() {
    folder_.clear();
    snapshot_.clear();
    const std::vector<QByteArray> mounts = MountedVolumes();
    std::vector<PaneRow> rows;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        PaneRow row;
        row.columns = {mounts[i].toStdString(), "", types_.Volume().name.toStdString(), ""};
        row.texts = {QFile::decodeName(mounts[i]), {}, types_.Volume().name, {}};
        row.icon = types_.Volume().icon;
        // For a volume row, data is the mount's index in mounts.
        row.data = static_cast<std::uint32_t>(i);
        rows.push_back(std::move(row));
    }
    Model()->SetRows(std::move(rows));
    RecomputeFacts();
}

bool CFileListView::Refresh() {
    if (ShowsVolumes()) return true;
    auto entries = views::ReadFolder(folder_.toStdString());
    if (!entries) return false;
    const views::SnapshotDiff diff = views::DiffSnapshots(snapshot_, *entries);
    if (!diff.Empty()) {
        std::unordered_map<std::string, int> rowOf;
        // Snapshot entries are found by name, because rows may have been re-sorted since the
        // snapshot was taken.
        for (int r = 0; r < Model()->rowCount(); ++r) rowOf.emplace(Model()->Row(r).columns[0], r);
        std::vector<int> gone;
        for (std::size_t i : diff.gone)
            if (auto it = rowOf.find(snapshot_[i].name); it != rowOf.end()) gone.push_back(it->second);
        for (const auto& [before, after] : diff.changed)
            if (auto it = rowOf.find(snapshot_[before].name); it != rowOf.end())
                Model()->UpdateRow(it->second, RowFor((*entries)[after]));
        // Rows are removed from the highest index down, so a removal never shifts an index still
        // waiting; for example, gone {2, 5} removes 5, then 2.
        std::sort(gone.rbegin(), gone.rend());
        for (int r : gone) Model()->RemoveRow(r);
        std::vector<PaneRow> added;
        for (std::size_t i : diff.added) added.push_back(RowFor((*entries)[i]));
        const bool anyAdded = !added.empty();
        Model()->AppendRows(std::move(added));
        // New entries take their places in the list's order; the selection stays.
        if (anyAdded && sort_.LastColumn() >= 0) SortBy(sort_.LastColumn(), sort_.Ascending(sort_.LastColumn()));
        // Facts are recomputed only when rows were removed, since a removal may take selected rows
        // with it.
        if (!diff.gone.empty()) RecomputeFacts();
    }
    // The new read becomes the snapshot even when nothing differed, so the next diff starts from
    // it.
    snapshot_ = std::move(*entries);
    return true;
}

std::vector<CFileListView::Selected> CFileListView::SelectedEntries() const {
    std::vector<Selected> out;
    // Each path is folder_ plus the row's name; in the volume list folder_ is empty, so the path
    // is the mount point alone.
    for (int row : SelectedRows()) out.push_back({folder_ + NameOf(row), IsFolderRow(row)});
    return out;
}

void CFileListView::RecomputeFacts() {
    std::uint32_t facts = 0;
    // In the volume list the facts stay 0, whatever is selected.
    if (!ShowsVolumes())
        for (int row : SelectedRows()) facts |= views::EntryFacts(Model()->Row(row).columns[0], !IsFolderRow(row));
    facts_ = facts;
    emit FactsChanged(facts);
}

int CFileListView::RowOfName(const QByteArray& name) const {
    const std::string wanted = name.toStdString();
    for (int r = 0; r < Model()->rowCount(); ++r)
        if (Model()->Row(r).columns[0] == wanted) return r;
    // -1 when no row has that name; names are compared byte for byte.
    return -1;
}

QByteArray CFileListView::NameOf(int row) const { return QByteArray::fromStdString(Model()->Row(row).columns[0]); }

bool CFileListView::EditingLabel() const {
    const QWidget* focus = QApplication::focusWidget();
    // True while the focused widget lies inside the current view's viewport, which is where an
    // open label editor sits.
    return focus && CurrentView()->viewport()->isAncestorOf(focus);
}

bool CFileListView::IsFolderRow(int row) const { return Model()->Row(row).data == views::kFolderItem; }

}  // namespace murmex::ui
