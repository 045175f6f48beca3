// The main frame's conversions: MXD to WAV and WAV to MXD with the Convert
// window on a worker, and the encoder library's WAV to MXD.
#include <QAction>
#include <QFile>

#include "Boxes.h"
#include "CFileListView.h"
#include "CMainFrame.h"
#include "ConvertDialog.h"
#include "FileSelection.h"
#include "Module.h"
#include "Mxconv.h"
#include "SelectModeDialog.h"
#include "Texts.h"
#include "UiIds.h"
#include "WaveConvertDialog.h"

namespace murmex::ui {

namespace {

// The encoder library calls this on the encoding thread after each progress
// step; the main window takes the value from there.
void EncoderNotify(void* window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    auto* frame = static_cast<CMainFrame*>(window);
    frame->SetEncoderProgress(*reinterpret_cast<const int*>(wParam));
    frame->Post(message);
}

std::string TitleOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

void CMainFrame::ConvertRows(const std::vector<int>& rows, ConvertKind kind) {
    if (currentFolder_.isEmpty() || job_) return;
    const std::string wanted = kind == ConvertKind::ToWave ? "mxd" : "wav";
    const char* target = kind == ConvertKind::ToWave ? ".wav" : ".mxd";
    std::vector<ConvertEntry> entries;
    for (int row : rows) {
        if (files_->IsFolderRow(row)) continue;
        const std::string name = files_->NameOf(row).toStdString();
        if (views::LowerExtension(name) != wanted) continue;
        // The source keeps the spelling it has on disk ("a.MXD"); the new
        // file is named with the lower-case extension beside it.
        const std::string folder = currentFolder_.toStdString();
        entries.push_back({folder + name, folder + TitleOf(name) + target});
    }
    if (entries.empty()) return;
    DestroyConversionDialogs();
    waveConvertDialog_ = new WaveConvertDialog(this);
    convertDialog_ = new ConvertDialog(waveConvertDialog_, [this](std::uint32_t id) { Post(id); }, this);
    if (kind == ConvertKind::ToMxd) {
        SelectModeDialog mode(convertDialog_->Mode(), this);
        if (mode.exec() != QDialog::Accepted) {
            DestroyConversionDialogs();
            return;
        }
    }
    ConvertDialog* dialog = convertDialog_;
    dialog->show();
    const int mode = dialog->Mode();
    RunWorker([dialog, entries = std::move(entries), kind, mode]() mutable {
        CodecLibrary codec;
        if (kind == ConvertKind::ToWave)
            MxdToWavJob(*dialog, std::move(entries), dialog->CancelFlag()).Run(codec);
        else
            WavToMxdJob(*dialog, std::move(entries), dialog->CancelFlag(), mode).Run(codec);
    });
}

void CMainFrame::DestroyConversionDialogs() {
    if (job_) return;  // a worker still talks to them
    delete convertDialog_;
    delete waveConvertDialog_;
    convertDialog_ = nullptr;
    waveConvertDialog_ = nullptr;
}

void CMainFrame::EncodeWithLibrary() {
    if (currentFolder_.isEmpty() || job_) return;
    std::string error;
    auto library = std::make_shared<platform::Module>(platform::Module::Load(kMxconvLibraryName, &error));
    auto* encode = *library ? library->Function<EncodeToMxdFn>(kEncodeToMxdName) : nullptr;
    auto* setNotifier = *library ? library->Function<MxconvSetNotifierFn>(kMxconvSetNotifierName) : nullptr;
    if (!encode) {
        ShowBox(this, Q(Text(text::kMxconvMissing)));
        return;
    }
    // The source by its own name ("x.WAV" stays "x.WAV"), the MXD file beside it.
    std::vector<ConvertEntry> entries;
    for (int row : files_->SelectedRows()) {
        const std::string name = files_->NameOf(row).toStdString();
        if (!files_->IsFolderRow(row) && views::LowerExtension(name) == "wav")
            entries.push_back({currentFolder_.toStdString() + name, currentFolder_.toStdString() + TitleOf(name) + ".mxd"});
    }
    if (entries.empty()) return;
    if (setNotifier) setNotifier(&EncoderNotify);
    RunWorker([this, library, encode, setNotifier, entries] {
        int progress = 0;  // written by the encoder on this thread only
        const auto progressAddress = reinterpret_cast<std::uintptr_t>(&progress);
        for (const ConvertEntry& entry : entries) {
            const std::string &in = entry.source, &out = entry.target;
            if (!encode(in.c_str(), out.c_str(), nullptr, &progress, this, kNotifyEncoderProgress, progressAddress, 0))
                ShowBoxFromWorker(this, Text(text::kEncoderFailed));
        }
        if (setNotifier) setNotifier(nullptr);
        Post(kNotifyFileListChanged);
    });
}

}  // namespace murmex::ui
