/*
 * Builds a stacked pane holding an IconListView and a QTreeView over one PaneModel, with the icon
 * view taking the tree's selection model. SetViewMode sets up the icon view and raises one of the
 * two pages; CurrentView picks a view by mode_. Clicks, double clicks and context menus from both
 * views become signals through Wire, and an event filter turns key and focus events on the shown
 * view into further signals. Column widths follow the viewport on each resize until the user
 * resizes a header section. SortBy builds one key per row through the virtual SortKeyOf and hands
 * the resulting order to the model.
 */
#include "ListPane.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QListView>
#include <QTreeView>

#include <algorithm>

#include "IconListView.h"
#include "Texts.h"

namespace murmex::ui {

// Keeps the specs' order, so model column c matches columns_[c], which sets widths and sort types.
std::vector<PaneModel::Column> PaneColumns(std::span<const views::ColumnSpec> columns) {
    std::vector<PaneModel::Column> out;
    for (const views::ColumnSpec& c : columns)
        out.push_back({QString::fromStdString(Text(c.header)), c.rightAligned ? Qt::AlignRight : Qt::AlignLeft});
    return out;
}

ListPane::ListPane(std::span<const views::ColumnSpec> columns, const QString& accessibleName, QWidget* parent)
    : QStackedWidget(parent),
      model_(new PaneModel(PaneColumns(columns), this)),
      icons_(new IconListView(this)),
      details_(new QTreeView(this)),
      columns_(columns.begin(), columns.end()) {
    PaneModel* model = model_;
    setAccessibleName(accessibleName);
    // Both views get the same setup, so a mode switch changes neither selection, editing, menus
    // nor dragging.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(icons_), static_cast<QAbstractItemView*>(details_)}) {
        view->setModel(model);
        view->setAccessibleName(accessibleName);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Editing starts on the edit key or on a click on an already selected item, never on a
        // double click, which stays with RowActivated.
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Rows drag out; what a drop does the main frame decides, over the viewport.
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragOnly);
        // DragOnly stops the view's own drop handling, yet the viewport must still accept drops
        // for drop events to reach it.
        view->viewport()->setAcceptDrops(true);
        Wire(view);
    }
    // This must come after setModel on both views, since setModel gives a view a new selection
    // model; from here on, both views use the tree's model, which Selection() returns.
    icons_->setSelectionModel(details_->selectionModel());
    // Every item as wide as its own name: names are never cut short.
    icons_->setResizeMode(QListView::Adjust);
    details_->setRootIsDecorated(false);
    details_->setItemsExpandable(false);
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->header()->setAccessibleName(tr("%1 Columns").arg(accessibleName));
    details_->header()->setSectionsClickable(true);
    details_->header()->setSortIndicatorShown(false);
    details_->header()->setStretchLastSection(false);
    connect(details_->header(), &QHeaderView::sectionClicked, this, &ListPane::ColumnClicked);
    // Latches true on the first resize that ApplyColumnWidths did not cause (it raises
    // settingWidths_ around its own changes); nothing resets it.
    connect(details_->header(), &QHeaderView::sectionResized, this, [this] { userWidths_ = userWidths_ || !settingWidths_; });
    addWidget(icons_);
    addWidget(details_);
    SetViewMode(ViewMode::Details);
}

void ListPane::Wire(QAbstractItemView* view) {
    // Only the row is reported; the column that was double-clicked is dropped.
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { emit RowActivated(i.row()); });
    connect(view, &QAbstractItemView::clicked, this, [this] { emit RowsClicked(); });
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& p) {
        const QModelIndex at = view->indexAt(p);
        // Row -1 means empty space was clicked; the point is in viewport coordinates, as indexAt
        // expects, and is mapped to screen coordinates for the popup.
        emit ContextMenuAt(at.isValid() ? at.row() : -1, view->viewport()->mapToGlobal(p));
    });
    // Both views are watched, but eventFilter acts only on the one currently shown.
    view->installEventFilter(this);
}

bool ListPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CurrentView()) {
        if (event->type() == QEvent::KeyRelease) emit KeyReleased();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const QModelIndex current = CurrentView()->currentIndex();
            // Enter is consumed and reported only when the current row is also selected; otherwise
            // it reaches the view as usual.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current.isValid() &&
                Selection()->isRowSelected(current.row())) {
                emit EnterPressed(current.row());
                return true;
            }
            // Delete with any modifier held is not consumed here and goes on to the view.
            if (key == Qt::Key_Delete && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
                emit DeletePressed();
                return true;
            }
        }
        if (event->type() == QEvent::FocusOut) emit FocusLost();
    }
    // Every other event, and every event on the hidden view, falls through to the base filter.
    return QStackedWidget::eventFilter(watched, event);
}

void ListPane::SetViewMode(ViewMode mode) {
    // Read before the page switch, since hiding the shown view can move focus away.
    const bool hadFocus = HasFocus();
    mode_ = mode;
    switch (mode) {
    case ViewMode::LargeIcons:
        icons_->setViewMode(QListView::IconMode);
        icons_->setIconSize({32, 32});
        // An empty grid size lets each item's own size set the spacing instead of a fixed grid.
        icons_->setGridSize({});
        icons_->setFlow(QListView::LeftToRight);
        icons_->setWrapping(true);
        break;
    case ViewMode::SmallIcons:
        icons_->setViewMode(QListView::ListMode);
        icons_->setIconSize({16, 16});
        icons_->setFlow(QListView::LeftToRight);
        icons_->setWrapping(true);
        break;
    // With wrapping, List fills a column top to bottom and then starts the next one; SmallIcons
    // fills rows left to right instead.
    case ViewMode::List:
        icons_->setViewMode(QListView::ListMode);
        icons_->setIconSize({16, 16});
        icons_->setFlow(QListView::TopToBottom);
        icons_->setWrapping(true);
        break;
    case ViewMode::Details:
        // Details only changes the page; the icon view keeps its last settings.
        break;
    }
    // Qt's IconMode makes items movable, so Static is forced after every icon mode to keep items
    // where the model order puts them.
    if (mode != ViewMode::Details) icons_->setMovement(QListView::Static);
    setCurrentWidget(mode == ViewMode::Details ? static_cast<QWidget*>(details_) : icons_);
    // Focus moves to the new view only if the pane had it, so a switch from the menu or toolbar
    // leaves focus where it was.
    if (hadFocus) CurrentView()->setFocus();
}

QAbstractItemView* ListPane::CurrentView() const {
    return mode_ == ViewMode::Details ? static_cast<QAbstractItemView*>(details_) : icons_;
}

QItemSelectionModel* ListPane::Selection() const { return details_->selectionModel(); }

// selectedRows() lists rows in the order they were selected; sorting gives list order, e.g.
// selecting row 5 then row 2 yields {2, 5}.
std::vector<int> ListPane::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : Selection()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ListPane::SelectRow(int row, bool select) {
    const QModelIndex i = model_->index(row, 0);
    // The Rows flag widens the column-0 index to every column of the row.
    Selection()->select(i, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                               QItemSelectionModel::Rows);
}

// The shared selection model makes the result show in both views.
void ListPane::SelectAll() { CurrentView()->selectAll(); }

bool ListPane::HasFocus() const { return icons_->hasFocus() || details_->hasFocus(); }

void ListPane::EditLabel(int row) {
    const QModelIndex i = model_->index(row, 0);
    // The row is made current and scrolled into view before editing, so the editor opens where it
    // can be seen.
    CurrentView()->setCurrentIndex(i);
    CurrentView()->scrollTo(i);
    CurrentView()->edit(i);
}

void ListPane::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    ApplyColumnWidths();
}

void ListPane::ApplyColumnWidths() {
    // The widths follow the pane until the user sets one.
    const int width = details_->viewport()->width();
    // A viewport of 0 or 1 pixel is taken as not yet laid out, and the widths are left alone.
    if (userWidths_ || width <= 1) return;
    settingWidths_ = true;
    // Each spec derives its own width from the viewport width.
    for (std::size_t c = 0; c < columns_.size(); ++c) details_->setColumnWidth(static_cast<int>(c), columns_[c].Width(width));
    settingWidths_ = false;
}

std::string ListPane::SortKeyOf(int row, int column) const {
    const PaneRow& r = model_->Row(row);
    // at() throws std::out_of_range for a column beyond the row's texts.
    return views::SortKey(r.data, column, r.columns.at(static_cast<std::size_t>(column)));
}

void ListPane::SortBy(int column, bool ascending) {
    // An out-of-range column leaves the order unchanged.
    if (column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return;
    std::vector<std::string> keys;
    keys.reserve(model_->Rows().size());
    // keys[i] belongs to the model's current row i; SortedOrder's result goes to Reorder as it is.
    for (int row = 0; row < model_->rowCount(); ++row) keys.push_back(SortKeyOf(row, column));
    model_->Reorder(views::SortedOrder(keys, columns_[static_cast<std::size_t>(column)].sort, ascending));
}

}  // namespace murmex::ui
