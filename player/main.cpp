#include <QApplication>

#include <cstdio>

#include "PlayerCommandLine.h"
#include "PlayerTranslations.h"
#include "PlayerVersion.h"
#include "PlayerWindow.h"

int main(int argc, char** argv) {
    using namespace murmex::player;
    // The command line is read before any window system is needed, so
    // --help, --version and usage errors work without a display.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const PlayerCommandLine line = ParsePlayerCommandLine(arguments);
    switch (line.action) {
    case PlayerCommandLine::Action::Help:
        std::fputs(PlayerUsageText().c_str(), stdout);
        return 0;
    case PlayerCommandLine::Action::Version:
        std::printf("MXDPlayer %s\n", kPlayerVersion);
        return 0;
    case PlayerCommandLine::Action::UsageError:
        std::fprintf(stderr, "MXDPlayer: %s\n%s", line.error.c_str(), PlayerUsageText().c_str());
        return 2;
    case PlayerCommandLine::Action::Run:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("MXDPlayer");
    QApplication::setApplicationVersion(kPlayerVersion);
    QApplication::setDesktopFileName("MXDPlayer");
    InstallPlayerTranslations(app);

    PlayerWindow window(line.exitAtEnd);
    PlayerAutomation automation;
    if (line.automation) {
        if (!automation.Register()) {
            window.ShowBox(nullptr, "MXDPlayer",
                           PlayerWindow::tr("OLE initialization failed.  Make sure that the OLE libraries are the "
                                            "correct version."));
            return 1;
        }
        window.SetAutomation(&automation);
    }
    if (line.volume) window.SetVolumeSlider(*line.volume);
    if (line.repeat) window.SetRepeatChecked(true);
    // The path stays the file system's bytes, so a name that is not valid
    // UTF-8 opens as well, under any locale.
    const bool opened = !line.path.empty() && window.OpenLocalPath(QByteArray::fromStdString(line.path));
    if (line.exitAtEnd) {
        // Unattended: the end of the sound ends the program; a file that
        // could not be played ends it with 1.
        if (!opened) return 1;
        bool failed = false;
        QObject::connect(&window, &PlayerWindow::DeviceFailed, &app, [&] {
            failed = true;
            if (window.Engine().State() != Transport::Playing) QApplication::exit(1);
        }, Qt::QueuedConnection);
        QObject::connect(&window, &PlayerWindow::PlaybackEnded, &app, [&] { QApplication::exit(failed ? 1 : 0); },
                         Qt::QueuedConnection);
    }
    window.show();
    if (opened && (line.play || line.exitAtEnd)) window.PlayCommand();
    return app.exec();
}
