#include <QApplication>

#include <cstdio>

#include "CMainFrame.h"
#include "CommandLine.h"
#include "Language.h"
#include "SingleInstance.h"
#include "Version.h"

int main(int argc, char** argv) {
    using namespace murmex::ui;
    // The command line is read before any window system is needed, so
    // --help, --version and usage errors work without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("MurmexPLUS %s\n", kVersion);
        return 0;
    case CommandLine::Action::UsageError:
        std::fprintf(stderr, "MurmexPLUS: %s\n%s", line.error.toLocal8Bit().constData(),
                     UsageText().toLocal8Bit().constData());
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    QApplication app(argc, argv);
    // Before any window exists: every text, the text table's too, is read
    // in the user's language from here on.
    InstallTranslations(app);
    QApplication::setOrganizationName("Murmex PLUS");
    QApplication::setApplicationName("Murmex PLUS");
    QApplication::setApplicationVersion(kVersion);
    QApplication::setWindowIcon(QIcon(":/icons/app.png"));
    QApplication::setDesktopFileName("MurmexPLUS");

    // A second start hands its arguments to the first and ends.
    if (SingleInstance::HandOver(arguments)) return 0;

    CMainFrame frame;
    const auto activate = [&frame](const QStringList& given) {
        const CommandLine other = ParseCommandLine(given);
        if (other.action != CommandLine::Action::Run) return;
        if (other.path) frame.OpenPath(*other.path);
        frame.setWindowState((frame.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        frame.raise();
        frame.activateWindow();
        if (other.image) frame.ConnectImage(*other.image);
    };
    SingleInstance instance(&frame, activate);
    if (line.path) frame.OpenPath(*line.path);
    frame.show();
    if (line.image) frame.ConnectImage(*line.image);
    app.exec();
    return 0;
}
