// The recorder list ("Recorder"): the messages of all folders or of the
// folder box's folder, read through the recorder; empty and disabled while
// no recorder is connected.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "ListPane.h"
#include "RecorderRows.h"
#include "StoredName.h"
#include "SortKeys.h"

namespace murmex {
class CRecorder;
}

namespace murmex::ui {

class CVRListView : public ListPane {
    Q_OBJECT
public:
    explicit CVRListView(QWidget* parent = nullptr);

    // Lists the messages; a message that cannot be described is reported
    // and left out.
    // Names of data messages are read with `names`.
    void ShowFolder(const CRecorder& recorder, std::optional<std::uint32_t> folder,
                    const StoredNameCodec& names = StoredNameCodec());
    void Clear();
    // Item data of the selected messages in list order.
    std::vector<std::uint32_t> SelectedItems() const;
    // Whether the message (item data) is in the list as it was last shown.
    bool Lists(std::uint32_t item) const { return rowOfItem_.contains(item); }
    const std::vector<views::RecorderRow>& Rows() const { return rows_; }
    // A continuation message follows its head into the selection.
    void SelectContinuations();

signals:
    void SelectionFactsChanged(bool anySelected);
    void StatusTextChanged();
    void UnreadableMessage(const QString& text);

protected:
    std::string SortKeyOf(int row, int column) const override;

private:
    void OnColumnClicked(int column);

    std::vector<views::RecorderRow> rows_;  // in the recorder's order
    std::unordered_map<std::uint32_t, std::size_t> rowOfItem_;  // item data → index into rows_
    views::SortState sort_;
};

}  // namespace murmex::ui
