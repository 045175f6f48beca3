/*
 * Runs the command line without a user: it opens the file, presses each comma-separated key in
 * turn, and prints what each key changed. When the key changed the sound's size it prints the old
 * selection and the sizes; otherwise it prints the new selection. Any failure returns exit status
 * 1.
 */
#include "EditorBatch.h"

#include <QString>

#include <iostream>

#include "EditorWindow.h"

namespace murmex::editor::ui {

int RunUnattended(EditorWindow& window, const EditorCommandLine& line) {
    window.SetUnattended(true);
    EditorSession& session = window.Session();
    if (!session.OpenFile(line.path)) return 1;
    std::cout << line.path << ": " << session.MainWave.Size << " bytes\n";
    for (const QString& key : QString::fromStdString(line.keys).split(',', Qt::SkipEmptyParts)) {
        const SelectionPoints before = session.Select().now;
        const std::int32_t size = session.MainWave.Size;
        if (!window.PressKey(key)) {
            std::cerr << "MurmexEditor: no such key: " << key.toStdString() << "\n";
            return 1;
        }
        const SelectionPoints& now = session.Select().now;
        std::cout << key.trimmed().toStdString() << ": ";
        // For example, a cut that shrinks 1000 bytes to 900 prints "bytes 100-200 of 1000 -> 900
        // bytes", using the selection from before the key.
        if (session.MainWave.Size != size)
            std::cout << "bytes " << before.SPos << "-" << before.EPos << " of " << size << " -> " << session.MainWave.Size
                      << " bytes\n";
        else
            std::cout << "selection " << now.SPos << "-" << now.EPos << "\n";
    }
    if (!line.saveAs.empty()) {
        // The path is queued before Save As runs, so the session's file dialog takes it instead of
        // asking.
        window.AnswerFileDialogWith(line.saveAs);
        if (session.FileSaveAsRutin() != SaveResult::Saved) return 1;
        std::cout << "saved " << session.MainWave.Size << " bytes of sound to " << line.saveAs << "\n";
    }
    return 0;
}

}  // namespace murmex::editor::ui
