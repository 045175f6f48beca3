/*
 * Gives a list view an accessibility tree in which the view is a list that also works as a
 * one-column table, and each row is a table cell with a toggle action and a focus action. The
 * table interface makes row items when they are asked for, registers each one with Qt's
 * accessibility registry and keeps its id per row number. Any model change drops them all, so they
 * are made again with current row numbers. A row item holds only the view and its row number and
 * reads its name, state and position through the model on each call. The constructor installs the
 * factory for IconListView and AccessibleIconList.
 */
#include "IconListView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>

#include <algorithm>
#include <utility>

#include "AccessibleFactory.h"

namespace murmex::ui {

namespace {

// One row of the view.
class AccessibleRow : public QAccessibleInterface, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
public:
    // Holds only a guarded view pointer and a row number; everything else is read from the model
    // when asked.
    AccessibleRow(QListView* view, int row) : view_(view), row_(row) {}

    // The QPointer becomes null when the view is destroyed, so a row item outliving its view
    // reports itself invalid.
    bool isValid() const override { return view_ && view_->model() && row_ < view_->model()->rowCount(view_->rootIndex()); }
    // A row is not a widget and has no QObject of its own.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) {
            // The name prefers the accessible text role and falls back to the displayed text when
            // that is empty.
            const QString name = Index().data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? Index().data(Qt::DisplayRole).toString() : name;
        }
        if (t == QAccessible::Description) return Index().data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = view_->visualRect(Index());
        // visualRect is in viewport coordinates, while accessibility wants screen coordinates, so
        // the top-left corner is mapped to global.
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QModelIndex index = Index();
        const Qt::ItemFlags flags = index.flags();
        s.selectable = flags.testFlag(Qt::ItemIsSelectable);
        s.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index);
        s.focusable = true;
        // A row counts as focused only while the view has focus and this row is its current index.
        s.focused = view_->hasFocus() && view_->currentIndex() == index;
        s.disabled = !flags.testFlag(Qt::ItemIsEnabled) || !view_->isEnabled();
        s.invisible = !view_->isVisible();
        // A row scrolled out of the viewport is reported as offscreen.
        s.offscreen = !view_->viewport()->rect().intersects(view_->visualRect(index));
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // As a cell of a one-column table.
    bool isSelected() const override { return state().selected; }
    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int rowIndex() const override { return row_; }
    QAccessibleInterface* table() const override { return parent(); }

    QStringList actionNames() const override { return {toggleAction(), setFocusAction()}; }
    // Toggle flips this row's selection and leaves the other rows alone; set focus makes the row
    // the view's current index.
    void doAction(const QString& action) override {
        if (!isValid() || !view_->selectionModel()) return;
        if (action == toggleAction())
            view_->selectionModel()->select(Index(), QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        else if (action == setFocusAction())
            view_->setCurrentIndex(Index());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The same model column and root index the view shows, so the item matches the visible row.
    QModelIndex Index() const { return view_->model()->index(row_, view_->modelColumn(), view_->rootIndex()); }

    QPointer<QListView> view_;
    int row_;
};

// The view as a list of rows that is also a one-column table, so that
// assistive tools can select rows.
class AccessibleIconList : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit AccessibleIconList(QListView* view) : QAccessibleWidget(view, QAccessible::List) {}
    // Deleting the registered ids releases every row item this list made.
    ~AccessibleIconList() override { DropRows(); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const auto mode = View()->selectionMode();
        // Extended and multi selection both allow several rows; only extended selection is
        // reported as extendable.
        s.multiSelectable = mode == QAbstractItemView::ExtendedSelection || mode == QAbstractItemView::MultiSelection;
        s.extSelectable = mode == QAbstractItemView::ExtendedSelection;
        return s;
    }

    int childCount() const override { return rowCount(); }
    QAccessibleInterface* child(int index) const override { return Row(index); }
    // Only a row item whose parent is this list counts, and its position is its row number.
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* row = const_cast<QAccessibleInterface*>(child);
        if (!row || row->parent() != this || !row->tableCellInterface()) return -1;
        return row->tableCellInterface()->rowIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The screen point is mapped into the viewport before hit-testing, matching the mapping in
        // AccessibleRow::rect.
        const QModelIndex at = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? Row(at.row()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override { return column == 0 ? Row(row) : nullptr; }
    // With one column, the selected cells are exactly the selected rows.
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int row : selectedRows()) cells << Row(row);
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return View()->model() ? View()->model()->rowCount(View()->rootIndex()) : 0; }
    QList<int> selectedColumns() const override { return {}; }
    // Rows selected in the view's model column, sorted so that row numbers rise.
    QList<int> selectedRows() const override {
        QList<int> rows;
        if (!View()->selectionModel()) return rows;
        for (const QModelIndex& i : View()->selectionModel()->selectedRows(View()->modelColumn())) rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        return View()->selectionModel() && View()->selectionModel()->isRowSelected(row, View()->rootIndex());
    }
    bool selectRow(int row) override { return SelectRow(row, QItemSelectionModel::Select); }
    bool unselectRow(int row) override { return SelectRow(row, QItemSelectionModel::Deselect); }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Rows come, go and move: the row items are made anew when next asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { DropRows(); }

private:
    QListView* View() const { return static_cast<QListView*>(widget()); }

    QAccessibleInterface* Row(int row) const {
        if (row < 0 || row >= rowCount()) return nullptr;
        // An id that is already registered maps back to the same interface, so repeated queries
        // give one item per row until DropRows.
        if (auto it = rows_.constFind(row); it != rows_.constEnd()) return QAccessible::accessibleInterface(*it);
        auto* item = new AccessibleRow(View(), row);
        // The registry holds the item from here on; DropRows frees it through its id.
        rows_.insert(row, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    void DropRows() {
        for (QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
        rows_.clear();
    }

    bool SelectRow(int row, QItemSelectionModel::SelectionFlag how) {
        QItemSelectionModel* selection = View()->selectionModel();
        const QModelIndex index = View()->model() ? View()->model()->index(row, View()->modelColumn(), View()->rootIndex())
                                                  : QModelIndex();
        // Fails when there is no selection model, the row is out of range, or the view allows no
        // selection.
        if (!selection || !index.isValid() || View()->selectionMode() == QAbstractItemView::NoSelection) return false;
        // In single selection, selecting first clears the others, so at most one row stays
        // selected.
        if (how == QItemSelectionModel::Select && View()->selectionMode() == QAbstractItemView::SingleSelection)
            selection->clearSelection();
        selection->select(index, how | QItemSelectionModel::Rows);
        return true;
    }

    // Mutable so that the const Row can fill the cache; it maps row numbers to registry ids.
    mutable QHash<int, QAccessible::Id> rows_;
};

}  // namespace

IconListView::IconListView(QWidget* parent) : QListView(parent) {
    // Registers the factory that gives IconListView widgets the table interface above.
    QAccessible::installFactory(AccessibleFactory<IconListView, AccessibleIconList>);
}

}  // namespace murmex::ui
