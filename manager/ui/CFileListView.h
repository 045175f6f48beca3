// The PC file list ("PC Files"): the folders and files of the current PC
// folder, or the mounted volumes when there is none. A 2-second tick reads
// the folder once and touches only the rows that changed.
#pragma once

#include <QAbstractItemView>
#include <QByteArray>

#include <cstdint>
#include <vector>

#include "FileTypes.h"
#include "FolderSnapshot.h"
#include "ListPane.h"
#include "SortKeys.h"

namespace murmex::ui {

class CFileListView : public ListPane {
    Q_OBJECT
public:
    explicit CFileListView(QWidget* parent = nullptr);

    // Lists the folder (ending in '/'), or the volumes for an empty path;
    // false when the folder cannot be read (the list is left as it was).
    bool List(const QByteArray& folder);
    // Folder changes since the last listing or tick; false when the folder
    // can no longer be read (it was removed, say), the rows left as they are.
    bool Refresh();

    const QByteArray& Folder() const { return folder_; }
    bool ShowsVolumes() const { return folder_.isEmpty(); }
    // Full paths of the selected entries, and whether each is a folder.
    struct Selected {
        QByteArray path;
        bool folder;
    };
    std::vector<Selected> SelectedEntries() const;
    // The selection's facts (WAV, MXD, any file), kept up to date on clicks.
    std::uint32_t SelectionFacts() const { return facts_; }
    void RecomputeFacts();
    int RowOfName(const QByteArray& name) const;
    QByteArray NameOf(int row) const;
    bool IsFolderRow(int row) const;
    // A label editor is open (it lives in the view while it edits).
    bool EditingLabel() const;

signals:
    void FactsChanged(std::uint32_t facts);
    void Activated(int row);
    void RenameRequested(const QByteArray& oldPath, const QString& newName);

private:
    PaneRow RowFor(const views::FileEntry& entry);
    void ListVolumes();

    QByteArray folder_;
    std::vector<views::FileEntry> snapshot_;
    FileTypes types_;
    views::SortState sort_;
    std::uint32_t facts_ = 0;
};

}  // namespace murmex::ui
