// The manager's main window: toolbar, menus, status bar and the four panes
// (PC folders, PC files, the command column, the recorder list) side by
// side. It holds the shared state (current PC folder, the recorder and its
// card device) and acts on the panes' notifications, which are posted to it
// by number.
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCardDevice.h"
#include "CRecorder.h"
#include "ClipboardFiles.h"
#include "JobFrontEnd.h"
#include "ListPane.h"

class QAction;
class QMimeData;
class QLabel;
class QMenu;
class QSplitter;
class QThread;

namespace murmex::ui {

class BridgesFollowSleep;
class CDirTreeView;
class CFileListView;
class CIconMenu;
class CVRListView;
class NameEncodingMenu;
class TransferProgressDialog;
class UiDeviceMessages;
class UiJobFrontEnd;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Posts a notification; it runs from the event loop.
    void Post(std::uint32_t id);
    // Acts on a notification (only once the window has been shown).
    void Notify(std::uint32_t id);

    // The current PC folder, ending in '/'; empty: the volumes list.
    const QByteArray& CurrentFolder() const { return currentFolder_; }
    void SetCurrentFolder(const QByteArray& folder);
    // The folder, or a file to select in its folder.
    void OpenPath(const QString& path);
    bool IsConnected() const;
    // Connected to a card that mounted read-only from its recovery copy.
    bool CardReadOnly() const;
    // Connects to the card image (as File → Open Card Image… does).
    bool ConnectImage(const QString& path);
    // The Connect button, with the keys held while it was clicked.
    void OnConnect(Qt::KeyboardModifiers modifiers = {});
    bool JobRunning() const { return job_ != nullptr; }
    bool MainEnabled() const;
    // The encoder library's progress in thousandths, from its thread.
    void SetEncoderProgress(int thousandths) { encoderProgress_.store(thousandths); }

    QAction* Action(int id) const { return actions_.value(id); }
    CDirTreeView* Tree() const { return tree_; }
    CFileListView* Files() const { return files_; }
    CIconMenu* IconMenu() const { return iconMenu_; }
    CVRListView* RecorderList() const { return recorderList_; }
    TransferProgressDialog* Progress() const { return progress_; }
    // The upload's WAVE Convert window; none before the first upload.
    class WaveConvertDialog* UploadWaveConvert() const { return uploadWaveConvert_; }
    QSplitter* Splitter() const { return splitter_; }
    NameEncodingMenu* NameEncoding() const { return nameEncoding_; }
    QString StatusText() const;
    CRecorder& Recorder() { return recorder_; }
    CCardDevice& Device() { return device_; }

signals:
    // A job's worker has ended and the main window is enabled again.
    void JobFinished();
    void CurrentFolderChanged();
    void ConnectedChanged(bool connected);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Window parts.
    void BuildPanes();
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    QAction* AddAction(int id, const QString& text, const QString& icon = {}, const QKeySequence& keys = {});
    void UpdateCommands();
    void SetViewMode(ViewMode mode);
    void SetStatus(const QString& text);
    void ShowRecorderStatus();
    void SetMainEnabled(bool on);
    void UpdateCaption();
    void About();
    void NextPane(int step);

    // The recorder.
    bool ConnectCard(bool imageMode, const std::optional<QString>& imagePath);
    void Disconnect();
    void ShowRecorderFolder();
    void CheckDevice();
    // A card bridge plugged in or pulled out: said in the status bar; a
    // pulled bridge the card was reached through disconnects at once.
    void OnBridgeArrived();
    void OnBridgeRemoved();
    void Upload();
    void UploadFiles(std::vector<std::string> paths);
    void Download();
    void DownloadTo(std::vector<std::uint32_t> items, const QByteArray& folder);
    void DeleteMessages();
    void RunJob(std::function<void(JobFrontEnd&)> work);
    // Runs work on a worker thread with the main window disabled until the
    // worker has ended.
    void RunWorker(std::function<void()> work);
    void UpdateToVr();
    // The TTS button: shown while the pad is installed, enabled while ours is not running.
    void UpdateTtsButton();

    // Drops onto the panes and the window.
    struct DropPlan {
        enum class Kind { None, Refused, Upload, Download, Open } kind = Kind::None;
        QString refusal;
        std::vector<std::string> files;
        std::vector<std::uint32_t> items;
        QByteArray folder;
    };
    void WatchDrops();
    std::vector<QWidget*> dropAreas_;  // the panes' viewports
    DropPlan PlanDrop(QObject* target, const QMimeData* data, const QPoint& at) const;
    // True when the event was a drag or drop and has been dealt with.
    bool TakeDrop(QObject* target, QEvent* event);

    // Conversions of the selected files.
    enum class ConvertKind { ToWave, ToMxd };
    void ConvertRows(const std::vector<int>& rows, ConvertKind kind);
    void EncodeWithLibrary();
    void DestroyConversionDialogs();

    // The PC side.
    void ListCurrentFolder();
    void ShowTreeFolder();
    void OnFolderSelected(const QByteArray& path);
    void OnFileActivated(int row);
    bool EnterFolder(const QByteArray& folder);
    // The folder above the current one; above "/" the volumes.
    void EnterParentFolder();
    void OpenFile(int row);
    void OpenWithDesktop(int row);
    bool ClipboardHasFiles() const;
    // The tree's folder when the tree has the focus, else the current folder.
    QByteArray CommandFolder() const;
    // The tree's folder (tree focus) or the file list's selected entries.
    std::vector<QByteArray> CommandEntries() const;
    void NewFolder();
    void PutOnClipboard(views::ClipboardAction action);
    void Paste();
    void DeleteEntries(bool permanently);
    void Rename(const QByteArray& oldPath, const QString& newName);

    QByteArray currentFolder_;
    QByteArray previousFolder_;
    QByteArray cutList_;  // what our last Cut put on the clipboard
    std::string programDirectory_;
    bool shown_ = false;
    int refreshTimer_ = 0;
    int deviceTimer_ = 0;

    CCardDevice device_;
    CRecorder recorder_;
    std::unique_ptr<UiDeviceMessages> deviceMessages_;
    std::unique_ptr<UiJobFrontEnd> jobFrontEnd_;
    QThread* job_ = nullptr;
    QPointer<QWidget> focusBeforeJob_;
    class TtsPad* tts_ = nullptr;
    class ConvertDialog* convertDialog_ = nullptr;
    class WaveConvertDialog* waveConvertDialog_ = nullptr;
    class WaveConvertDialog* uploadWaveConvert_ = nullptr;
    std::atomic<int> encoderProgress_{0};
    std::unique_ptr<BridgesFollowSleep> bridgesFollowSleep_;

    QMap<int, QAction*> actions_;
    QSplitter* splitter_ = nullptr;
    CDirTreeView* tree_ = nullptr;
    CFileListView* files_ = nullptr;
    CIconMenu* iconMenu_ = nullptr;
    CVRListView* recorderList_ = nullptr;
    TransferProgressDialog* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QMenu* filePopup_ = nullptr;
    NameEncodingMenu* nameEncoding_ = nullptr;
    QMenu* folderPopup_ = nullptr;
    QMenu* directoryPopup_ = nullptr;
    class QToolBar* toolBar_ = nullptr;
};

}  // namespace murmex::ui
