// The list panes' view in the icon and list modes. A screen reader meets one
// item per row, named by its first column (the file or message name),
// however many columns the model has; Qt's own list view would offer one
// item per column. The details view shows the other columns.
#pragma once

#include <QListView>

namespace murmex::ui {

class IconListView : public QListView {
    Q_OBJECT
public:
    explicit IconListView(QWidget* parent = nullptr);
};

}  // namespace murmex::ui
