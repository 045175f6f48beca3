// Makes the README's picture of the manager: a PC folder with a few files
// beside a card image with messages, connected, grabbed to a PNG file.
// usage: manager_ui_screenshot OUT.png [EMPTY-FOLDER]   (under xvfb-run; in the
// locale of the environment)
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

#include "CMainFrame.h"
#include "CVRListView.h"
#include "Language.h"
#include "UiTestSupport.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: manager_ui_screenshot OUT.png [EMPTY-FOLDER]\n");
        return 2;
    }
    QApplication app(argc, argv);
    murmex::ui::InstallTranslations(app);  // as the program does: LANG=ja_JP.UTF-8 gives the Japanese picture
    murmex::test::CardWithMessages card(0xFF000021, 4);
    murmex::test::TempDir temp;
    const std::string pc = argc == 3 ? argv[2] : temp.Path();
    const auto file = [&pc](const char* name) { return pc + "/" + name; };
    QDir().mkpath(QString::fromStdString(file("Interviews")));
    QDir().mkpath(QString::fromStdString(file("Minutes")));
    murmex::test::WriteFileBytes(file("meeting.wav"), murmex::test::PcmWavFile(16000));
    murmex::test::WriteFileBytes(file("report.txt"), murmex::test::Pattern(4000, 3));
    murmex::test::WriteFileBytes(file("MsgA001.mxd"), murmex::test::MxdFile("MXDS", murmex::test::Pattern(2400, 4)));
    murmex::ui::CMainFrame frame;
    frame.OpenPath(QString::fromStdString(pc));
    frame.resize(1200, 540);
    frame.show();
    if (!frame.ConnectImage(QString::fromStdString(card.image))) return 1;
    QTimer::singleShot(800, [&] {
        frame.RecorderList()->SelectRow(1, true);
        QTimer::singleShot(300, [&] { app.exit(frame.grab().save(argv[1]) ? 0 : 1); });
    });
    return app.exec();
}
