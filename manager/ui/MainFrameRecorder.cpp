// The main frame's recorder side: connecting and disconnecting the card, the
// liveness check, the recorder list and the transfer jobs on their workers.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include "Boxes.h"
#include "CFileListView.h"
#include "CIconMenu.h"
#include "CMainFrame.h"
#include "CVRListView.h"
#include "DeleteJob.h"
#include "ConnectCommand.h"
#include "DownloadJob.h"
#include "NameEncodingMenu.h"
#include "Texts.h"
#include "TransferProgressDialog.h"
#include "TtsPad.h"
#include "UiIds.h"
#include "UiJobFrontEnd.h"
#include "SpeechWavConverter.h"
#include "UploadConvertFrontEnd.h"
#include "UploadJob.h"
#include "WaveConvertDialog.h"

namespace murmex::ui {

namespace {

// Held while clicking Connect, these four keys switch between the card in
// the bridge and a card image file.
constexpr Qt::KeyboardModifiers kImageChord = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

}  // namespace

void CMainFrame::OnConnect(Qt::KeyboardModifiers modifiers) {
    if (IsConnected()) {
        Disconnect();
        return;
    }
    if ((modifiers & kImageChord) == kImageChord) device_.SetCardImageMode(!device_.IsCardImageMode());
    std::optional<QString> image;
    if (device_.IsCardImageMode()) {
        QSettings settings;
        const QString path = QFileDialog::getOpenFileName(this, {}, settings.value("LastImage").toString(),
                                                          tr("Murmex Test Mode file(*.tmf)") + " (*.tmf)");
        // Cancelling the file dialog is no failure to report.
        if (path.isEmpty()) return;
        image = path;
    }
    ConnectCard(device_.IsCardImageMode(), image);
}

bool CMainFrame::ConnectImage(const QString& path) {
    if (IsConnected()) Disconnect();
    device_.SetCardImageMode(true);
    return ConnectCard(true, path);
}

bool CMainFrame::ConnectCard(bool imageMode, const std::optional<QString>& imagePath) {
    SetStatus(Q(Text(text::kUsbConnecting)));
    std::optional<std::string> image;
    if (imageMode && imagePath) image = QFile::encodeName(*imagePath).toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ConnectOutcome outcome =
        ConnectRecorder(device_, recorder_, programDirectory_, image, *deviceMessages_, *deviceMessages_);
    QApplication::restoreOverrideCursor();
    if (!outcome.message.empty()) ShowBox(this, Q(outcome.message));
    if (outcome.connected) {
        if (imagePath) QSettings().setValue("LastImage", *imagePath);
        QStringList folders;
        for (std::uint32_t f = 0; f < recorder_.GetFolderCount(); ++f) folders << Q(recorder_.GetFolderName(f));
        iconMenu_->ShowConnected(true, folders);
        iconMenu_->SetCardReadOnly(CardReadOnly());
        recorderList_->setEnabled(true);
        Post(kNotifyRecorderListChanged);
        emit ConnectedChanged(true);
    }
    // Every message of a card that can only be read can still be saved:
    // the user learns it before choosing what to do.
    if (CardReadOnly())
        ShowBox(this, tr("A block of the card's system area can no longer be rewritten, so the card can only be read. "
                         "Copy its messages to the PC, then reformat the card.") +
                          "\n\n" + Q(recorder_.Store().ReadOnlyReason()));
    // Without a bridge, the way to a card image.
    SetStatus(CardReadOnly() ? tr("The card can only be read.")
              : outcome.connected || imageMode ? Q(Text(text::kReady))
                                               : tr("No card reached. File → Open Card Image… opens a card image."));
    UpdateToVr();
    return outcome.connected;
}

void CMainFrame::Disconnect() {
    device_.Close();
    recorderList_->Clear();
    recorderList_->setEnabled(false);
    iconMenu_->ShowConnected(false);
    SetStatus(Q(Text(text::kReady)));
    emit ConnectedChanged(false);
}

void CMainFrame::ShowRecorderFolder() {
    const int selection = iconMenu_->FolderSelection();
    recorderList_->ShowFolder(recorder_, selection == 0 ? std::nullopt : std::optional<std::uint32_t>(selection - 1),
                              nameEncoding_->Codec());
    UpdateToVr();
    iconMenu_->EnableRecorderSelection(false);
}

void CMainFrame::CheckDevice() {
    UpdateTtsButton();
    // An image file has no bridge to lose.
    if (IsConnected() && MainEnabled() && !device_.IsCardImageMode() && !device_.IsDeviceAlive()) Disconnect();
}

void CMainFrame::OnBridgeArrived() {
    // Connecting stays the user's choice; a card already open keeps the status bar.
    if (!IsConnected()) SetStatus(tr("Card reader connected."));
}

void CMainFrame::OnBridgeRemoved() {
    if (IsConnected()) {
        // A card image has no bridge; a job meets the loss itself and the
        // liveness check follows it; another bridge than the card's may have left.
        if (device_.IsCardImageMode() || !MainEnabled() || device_.IsDeviceAlive()) return;
        Disconnect();
    }
    SetStatus(tr("Card reader removed."));
}

void CMainFrame::UpdateTtsButton() { iconMenu_->ShowTts(tts_->Available(), !tts_->Running()); }

void CMainFrame::RunJob(std::function<void(JobFrontEnd&)> work) {
    progress_->Start(recorder_.CancelFlag());
    RunWorker([this, work = std::move(work)] { work(*jobFrontEnd_); });
}

void CMainFrame::RunWorker(std::function<void()> work) {
    SetMainEnabled(false);
    job_ = QThread::create(std::move(work));
    // The window comes back only when the worker is really gone: Cancel
    // only asks the job to stop at its next piece.
    connect(job_, &QThread::finished, this, [this] {
        job_->deleteLater();
        job_ = nullptr;
        progress_->End();
        SetMainEnabled(true);
        emit JobFinished();
    });
    job_->start();
}

void CMainFrame::Upload() {
    std::vector<std::string> paths;
    for (const auto& entry : files_->SelectedEntries())
        if (!entry.folder) paths.push_back(entry.path.toStdString());
    UploadFiles(std::move(paths));
}

void CMainFrame::UploadFiles(std::vector<std::string> paths) {
    // Only files that are still there go up.
    std::erase_if(paths, [](const std::string& p) { return !QFileInfo(QFile::decodeName(QByteArray::fromStdString(p))).isFile(); });
    if (paths.empty() || job_ || !IsConnected() || CardReadOnly()) return;
    const auto folder = static_cast<std::uint32_t>(iconMenu_->FolderSelection());
    // The upload's own WAVE Convert window, made when first needed.
    if (!uploadWaveConvert_) uploadWaveConvert_ = new WaveConvertDialog(this);
    RunJob([this, paths, folder, names = nameEncoding_->Codec()](JobFrontEnd& frontEnd) {
        // On the speech-WAV cards a WAV file of another format is converted first.
        UploadConvertFrontEnd conversion(progress_, uploadWaveConvert_, recorder_.CancelFlag());
        SpeechWavConverter converter(conversion);
        UploadJob job(recorder_, device_, frontEnd, paths, folder, &converter);
        job.SetNameCodec(names);
        job.Run();
    });
}

void CMainFrame::Download() { DownloadTo(recorderList_->SelectedItems(), currentFolder_); }

void CMainFrame::DownloadTo(std::vector<std::uint32_t> items, const QByteArray& target) {
    if (items.empty() || target.isEmpty() || job_ || !IsConnected()) return;
    const std::string folder = target.endsWith('/') ? target.toStdString() : target.toStdString() + '/';
    RunJob([this, items, folder, names = nameEncoding_->Codec()](JobFrontEnd& frontEnd) {
        DownloadJob job(recorder_, device_, frontEnd, items, folder);
        job.SetNameCodec(names);
        job.Run();
    });
}

void CMainFrame::DeleteMessages() {
    std::vector<std::uint32_t> items = recorderList_->SelectedItems();
    if (items.empty() || job_) return;
    // Messages deleted from the card cannot be brought back.
    if (!AskBox(this, tr("Delete %n message(s) from the card? They cannot be brought back.", nullptr,
                         static_cast<int>(items.size()))))
        return;
    RunJob([this, items, names = nameEncoding_->Codec()](JobFrontEnd& frontEnd) {
        DeleteJob job(recorder_, device_, frontEnd, items);
        job.SetNameCodec(names);
        job.Run();
    });
}

}  // namespace murmex::ui
