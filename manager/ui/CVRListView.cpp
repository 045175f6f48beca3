/*
 * Shows one recorder folder's messages in the icon and details views, with editing off. rows_
 * holds the rows in the recorder's order, and rowOfItem_ maps each item id to its index in rows_.
 * Each model row keeps its item id as data, and that id links sorted model rows back to rows_ for
 * drags, selection, sort keys and the continuation rule. Clicks and key releases widen the
 * selection with continuations and report status. Any selection change reports whether anything is
 * selected. The pane starts disabled.
 */
#include "CVRListView.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QMimeData>
#include <QTreeView>

#include <unordered_map>

#include "CRecorder.h"
#include "ContinuationSelection.h"
#include "PaneDrops.h"

namespace murmex::ui {

namespace {

QIcon RecorderIcon(int icon) {
    // Built once; an icon number outside 0..2 shows the first icon, so 5 gives the voice icon.
    static const QIcon icons[] = {QIcon(":/icons/voice.png"), QIcon(":/icons/picture.png"), QIcon(":/icons/data.png")};
    return icons[icon >= 0 && icon < 3 ? icon : 0];
}

PaneRow ToPaneRow(const views::RecorderRow& row) {
    PaneRow out;
    // Every column from kRecorderName through kRecorderType is kept both as raw text and as a
    // QString.
    for (int c = views::kRecorderName; c <= views::kRecorderType; ++c) {
        out.columns.push_back(row.Column(c));
        out.texts.push_back(QString::fromStdString(row.Column(c)));
    }
    out.icon = RecorderIcon(row.icon);
    out.data = row.item;
    return out;
}

}  // namespace

CVRListView::CVRListView(QWidget* parent) : ListPane(views::kRecorderColumns, tr("Recorder"), parent) {
    setObjectName("CVRListView");
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(IconView()), static_cast<QAbstractItemView*>(DetailsView())})
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &ListPane::ColumnClicked, this, &CVRListView::OnColumnClicked);
    // A drag carries the dragged rows' item ids in the messages format.
    Model()->SetDragData([this](const std::vector<int>& rows) {
        std::vector<std::uint32_t> items;
        for (int row : rows) items.push_back(Model()->Row(row).data);
        auto* data = new QMimeData;
        data->setData(kMessagesFormat, EncodeMessages(items));
        return data;
    });
    const auto clickedOrReleased = [this] {
        SelectContinuations();
        emit StatusTextChanged();
    };
    connect(this, &ListPane::RowsClicked, this, clickedOrReleased);
    connect(this, &ListPane::KeyReleased, this, clickedOrReleased);
    // ToPC and Delete follow the selection however it changes.
    connect(Selection(), &QItemSelectionModel::selectionChanged, this, [this] {
        emit SelectionFactsChanged(!SelectedRows().empty());
        emit StatusTextChanged();
    });
    setEnabled(false);
}

void CVRListView::ShowFolder(const CRecorder& recorder, std::optional<std::uint32_t> folder,
                             const StoredNameCodec& names) {
    // Unreadable messages are reported one by one before the rows are replaced.
    views::RecorderRows listed = views::ListRecorderRows(recorder, folder, names);
    for (const std::string& text : listed.unreadable) emit UnreadableMessage(QString::fromStdString(text));
    rows_ = std::move(listed.rows);
    rowOfItem_.clear();
    // If an item id appears twice, the later row's index wins.
    for (std::size_t i = 0; i < rows_.size(); ++i) rowOfItem_[rows_[i].item] = i;
    std::vector<PaneRow> rows;
    rows.reserve(rows_.size());
    for (const views::RecorderRow& row : rows_) rows.push_back(ToPaneRow(row));
    Model()->SetRows(std::move(rows));
    // Each new listing starts sorted by name, ascending.
    sort_.SetAscending(views::kRecorderName);
    SortBy(views::kRecorderName, true);
    // Reports an empty selection for the newly listed rows.
    emit SelectionFactsChanged(false);
    emit StatusTextChanged();
}

void CVRListView::Clear() {
    rows_.clear();
    rowOfItem_.clear();
    // Emits no signals; callers update the buttons themselves.
    Model()->SetRows({});
}

std::vector<std::uint32_t> CVRListView::SelectedItems() const {
    std::vector<std::uint32_t> items;
    for (int row : SelectedRows()) items.push_back(Model()->Row(row).data);
    return items;
}

std::string CVRListView::SortKeyOf(int row, int column) const {
    const auto it = rowOfItem_.find(Model()->Row(row).data);
    // A row whose item is not in the map falls back to the pane's default key.
    return it == rowOfItem_.end() ? ListPane::SortKeyOf(row, column) : rows_[it->second].SortKeyOf(column);
}

void CVRListView::OnColumnClicked(int column) {
    // Toggle gives the direction for the clicked column, and the list is sorted that way.
    SortBy(column, sort_.Toggle(column));
}

void CVRListView::SelectContinuations() {
    // The rule works on rows in the recorder's order; the list may be sorted
    // otherwise, so rows are matched by their item data.
    const auto& rowOfItem = rowOfItem_;
    // listRowOf maps each index in rows_ to its row in the possibly sorted model, or -1 when it
    // has no row.
    std::vector<int> listRowOf(rows_.size(), -1);
    for (int r = 0; r < Model()->rowCount(); ++r)
        if (auto it = rowOfItem.find(Model()->Row(r).data); it != rowOfItem.end()) listRowOf[it->second] = r;
    std::vector<bool> selected(rows_.size(), false);
    for (int r : SelectedRows())
        if (auto it = rowOfItem.find(Model()->Row(r).data); it != rowOfItem.end()) selected[it->second] = true;
    for (std::size_t i : views::SelectContinuations(rows_, selected)) {
        SelectRow(listRowOf[i], true);
        // Each added row becomes current too; NoUpdate moves the current index without changing
        // the selection further.
        Selection()->setCurrentIndex(Model()->index(listRowOf[i], 0), QItemSelectionModel::NoUpdate);
    }
}

}  // namespace murmex::ui
