/*
 * Starts the editor. It parses the arguments, loads the vex library, sets up the Qt application,
 * and then either runs an unattended job or shows the window until it closes.
 */
#include <QApplication>

#include <cstdio>
#include <iostream>

#include "EditorBatch.h"
#include "EditorCommandLine.h"
#include "EditorTranslations.h"
#include "EditorVersion.h"
#include "EditorWindow.h"
#include "QtVexHost.h"
#include "VexLibrary.h"

int main(int argc, char** argv) {
    using namespace murmex::editor;
    using namespace murmex::editor::ui;
    // The command line is read before any window system is needed, so
    // --help, --version and usage errors work without a display.
    const EditorCommandLine line = ParseEditorCommandLine({argv + 1, argv + argc});
    // Exit codes: 0 for help and version, 2 for a usage error, and 3 below when the library will
    // not load.
    switch (line.action) {
    case EditorCommandLine::Action::Help:
        std::printf("%s\n%s", kEditorTitleWithVersion, EditorUsageText().c_str());
        return 0;
    case EditorCommandLine::Action::Version:
        std::printf("%s\n", kEditorTitleWithVersion);
        return 0;
    case EditorCommandLine::Action::UsageError:
        std::fprintf(stderr, "MurmexEditor: %s\n%s", line.error.c_str(), EditorUsageText().c_str());
        return 2;
    case EditorCommandLine::Action::Run:
        break;
    }

    std::string missing;
    auto vex = VexLibrary::Load(&missing);
    if (!vex) {
        std::cerr << "MurmexEditor: " << missing << "\n";
        return 3;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("Murmex Editor");
    QApplication::setApplicationVersion(kEditorVersion);
    QApplication::setDesktopFileName("MurmexEditor");
    InstallEditorTranslations(app);
    // The library's boxes and its clipboard become this program's.
    murmex::legacy::InstallQtVexHost((*vex)->vex_SetHost);

    int status = 0;
    {
        EditorWindow window(*vex);
        // Unattended runs return their own status without showing the window or starting the event
        // loop.
        if (line.Unattended()) return RunUnattended(window, line);
        window.show();
        window.activateWindow();
        // A file named on the command line is opened after the window is shown. A failure goes to
        // stderr with the session's last message, or a generic one, and the editor keeps running.
        if (!line.path.empty() && !window.Session().OpenFile(line.path))
            std::cerr << "MurmexEditor: "
                      << (window.LastMessage().empty() ? line.path + ": not opened" : window.LastMessage()) << "\n";
        status = app.exec();
    }
    return status;
}
