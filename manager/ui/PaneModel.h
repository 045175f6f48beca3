// The item model under the file list and the recorder list: rows of column
// texts with an icon and the row's item data. Listings replace the rows;
// the 2-second refresh inserts, removes and rewrites single rows so that
// selection, scroll position and an open label editor survive.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace murmex::ui {

struct PaneRow {
    std::vector<std::string> columns;  // as the core has them: a file name keeps its bytes
    QStringList texts;                 // as the list shows them
    QIcon icon;
    std::uint32_t data = 0;
};

class PaneModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString header;
        Qt::Alignment alignment = Qt::AlignLeft;
    };
    explicit PaneModel(std::vector<Column> columns, QObject* parent = nullptr);

    void SetRows(std::vector<PaneRow> rows);
    void AppendRows(std::vector<PaneRow> rows);
    void RemoveRow(int row);
    // Rewrites only the columns whose text or icon changed.
    void UpdateRow(int row, PaneRow replacement);
    // order[i]: the row that goes to place i.
    void Reorder(const std::vector<std::size_t>& order);
    void SetEditable(bool editable) { editable_ = editable; }
    // Rows can be dragged; what a drag of the rows carries.
    using DragData = std::function<QMimeData*(const std::vector<int>& rows)>;
    void SetDragData(DragData make) { dragData_ = std::move(make); }

    const std::vector<PaneRow>& Rows() const { return rows_; }
    const PaneRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

signals:
    // A label was edited: the view's owner decides whether the rename holds.
    void LabelEdited(int row, const QString& newText);

private:
    std::vector<Column> columns_;
    std::vector<PaneRow> rows_;
    bool editable_ = false;
    DragData dragData_;
};

}  // namespace murmex::ui
