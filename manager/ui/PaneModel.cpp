/*
 * Keeps a flat table of rows for a Qt view, with texts per column, an icon in column 0 and one
 * item value per row. SetRows resets the whole model, while AppendRows, RemoveRow, UpdateRow and
 * Reorder send only the narrow signals, so the view keeps its selection. Dragging and label
 * editing stay off until SetDragData and SetEditable turn them on. A label edit is only reported
 * through LabelEdited.
 */
#include "PaneModel.h"

#include <algorithm>

namespace murmex::ui {

PaneModel::PaneModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void PaneModel::SetRows(std::vector<PaneRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// An empty batch returns early because beginInsertRows needs last ≥ first; appending 3 rows to 5
// announces rows 5 to 7.
void PaneModel::AppendRows(std::vector<PaneRow> rows) {
    if (rows.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    std::move(rows.begin(), rows.end(), std::back_inserter(rows_));
    endInsertRows();
}

void PaneModel::RemoveRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void PaneModel::UpdateRow(int row, PaneRow replacement) {
    if (row < 0 || row >= rowCount()) return;
    PaneRow& current = rows_[static_cast<std::size_t>(row)];
    // first starts past the last column and last at -1, so if no column changed, last stays
    // negative and no signal is sent.
    int first = columnCount(), last = -1;
    for (int c = 0; c < columnCount(); ++c) {
        // Missing texts compare as empty strings; the icon counts only for column 0 and is
        // compared by cache key; changes to columns or data alone emit nothing.
        if (current.texts.value(c) != replacement.texts.value(c) || (c == 0 && current.icon.cacheKey() != replacement.icon.cacheKey())) {
            first = std::min(first, c);
            last = c;
        }
    }
    current = std::move(replacement);
    // One signal covers the span from the first to the last changed column: changes in columns 1
    // and 3 report 1 to 3.
    if (last >= 0) emit dataChanged(index(row, first), index(row, last));
}

// order must be a permutation of the row numbers; a list of the wrong length is ignored. For order
// {2,0,1}, old row 2 moves to place 0, and newRowOf becomes [1,2,0].
void PaneModel::Reorder(const std::vector<std::size_t>& order) {
    if (order.size() != rows_.size()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<PaneRow> rows;
    rows.reserve(rows_.size());
    std::vector<int> newRowOf(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newRowOf[order[i]] = static_cast<int>(i);
        rows.push_back(std::move(rows_[order[i]]));
    }
    rows_ = std::move(rows);
    // Persistent indexes still hold their old row numbers here, and each is moved to its row's new
    // place so that selection and the current item follow the rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.push_back(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int PaneModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PaneModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant PaneModel::data(const QModelIndex& index, int role) const {
    // Invalid or child indexes get an empty value, and columns past a row's texts show as empty.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const PaneRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return row.texts.value(index.column());
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(row.icon) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columns_[static_cast<std::size_t>(index.column())].alignment | Qt::AlignVCenter);
    case Qt::UserRole:
        return row.data;
    default:
        return {};
    }
}

QVariant PaneModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return columns_[static_cast<std::size_t>(section)].header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[static_cast<std::size_t>(section)].alignment | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags PaneModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (editable_ && index.column() == 0) f |= Qt::ItemIsEditable;
    if (dragData_) f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList PaneModel::mimeTypes() const { return {"text/uri-list"}; }

// A view passes one index per selected cell, so the rows are sorted and deduplicated before the
// callback sees them.
QMimeData* PaneModel::mimeData(const QModelIndexList& indexes) const {
    if (!dragData_) return nullptr;
    std::vector<int> rows;
    for (const QModelIndex& i : indexes) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return dragData_(rows);
}

// Only column 0 edits go through, and only while the model is editable.
bool PaneModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0 || !editable_) return false;
    // The text changes only when the owner renames the file and updates the row.
    emit LabelEdited(index.row(), value.toString());
    return false;
}

}  // namespace murmex::ui
