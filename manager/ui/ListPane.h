// One list pane in the four view modes of the View menu: large icons, small
// icons and list in an icon view, details in a table with headers. Both views
// show the same model and share one selection, so switching keeps it.
#pragma once

#include <QStackedWidget>

#include <span>
#include <vector>

#include "ListColumns.h"
#include "PaneModel.h"

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QTreeView;

namespace murmex::ui {

// The headers of the columns, in the user's language.
std::vector<PaneModel::Column> PaneColumns(std::span<const views::ColumnSpec> columns);

enum class ViewMode { LargeIcons, SmallIcons, List, Details };

class ListPane : public QStackedWidget {
    Q_OBJECT
public:
    ListPane(std::span<const views::ColumnSpec> columns, const QString& accessibleName, QWidget* parent = nullptr);

    void SetViewMode(ViewMode mode);
    ViewMode Mode() const { return mode_; }
    QAbstractItemView* CurrentView() const;
    QTreeView* DetailsView() const { return details_; }
    QListView* IconView() const { return icons_; }
    QItemSelectionModel* Selection() const;
    PaneModel* Model() const { return model_; }

    // Selected rows in list order.
    std::vector<int> SelectedRows() const;
    void SelectRow(int row, bool select);
    void SelectAll();
    bool HasFocus() const;
    // Sorts by the column's keys (item data and text) in its sort type.
    void SortBy(int column, bool ascending);
    void EditLabel(int row);

signals:
    void RowActivated(int row);
    void RowsClicked();
    void KeyReleased();
    void ColumnClicked(int column);
    void ContextMenuAt(int row, const QPoint& globalPosition);
    void FocusLost();
    // Enter on the current row (not while a label is edited).
    void EnterPressed(int row);
    // Delete pressed while no command took it.
    void DeletePressed();

protected:
    // The key the row sorts by in the column: its item data and text.
    virtual std::string SortKeyOf(int row, int column) const;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Wire(QAbstractItemView* view);
    void ApplyColumnWidths();

    PaneModel* model_;
    QListView* icons_;
    QTreeView* details_;
    ViewMode mode_ = ViewMode::Details;
    std::vector<views::ColumnSpec> columns_;
    bool userWidths_ = false;
    bool settingWidths_ = false;
};

}  // namespace murmex::ui
