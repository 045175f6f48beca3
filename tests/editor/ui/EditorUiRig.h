// What the editor's window tests share: the real vexdll.dll from the build's
// program folder with the Qt host lent to it, a main window over it, a
// scripted user for its boxes and dialogs, and voice files to open.
#pragma once

#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "ClipBordWindow.h"
#include "EditorWindow.h"
#include "QtVexHost.h"
#include "ScriptedUser.h"
#include "VexLibrary.h"
#include "WavFiles.h"
#include "WavePicture.h"

namespace murmex::editor::test {

inline VexLibrary LoadVex() {
    std::string missing;
    auto vex = VexLibrary::Load(&missing);
    if (!vex) throw std::runtime_error("vexdll.dll: " + missing);
    legacy::InstallQtVexHost((*vex)->vex_SetHost);
    return std::move(*vex);
}

struct EditorRig {
    EditorRig() : window(vex) {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    }
    // A 30-second 8000 Hz 8-bit voice file (240000 bytes) in the scratch folder.
    QString VoiceFile(const char* name = "voice.wav", std::uint32_t frames = 240000) {
        const QString path = dir.filePath(name);
        murmex::test::WriteTone8Wav(path.toStdString(), 8000, frames);
        return path;
    }
    bool Open(const QString& path) { return window.Session().OpenFile(path.toStdString()); }
    EditorSession& Session() { return window.Session(); }
    template <class T>
    T* Find(const char* name) {
        T* found = window.findChild<T*>(name);
        if (!found) found = window.ClipWindow()->findChild<T*>(name);
        return found;
    }

    QTemporaryDir dir;
    VexLibrary vex = LoadVex();
    murmex::test::ScriptedUser user;
    ui::EditorWindow window;
};

}  // namespace murmex::editor::test
