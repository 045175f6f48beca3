// The README's picture of the player playing (not a test):
//   xvfb-run -a build/tests/player_screenshot OUT.png FILE.mxd
#include <QApplication>
#include <QTimer>

#include "PlayerWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    murmex::player::PlayerWindow window;
    if (!window.OpenPath(QString::fromLocal8Bit(argv[2]))) return 1;
    window.resize(420, window.sizeHint().height());
    window.show();
    window.PlayCommand();
    // A few seconds in, so the time and the position show playback.
    QTimer::singleShot(3300, &app, [&] { QApplication::exit(window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1); });
    return app.exec();
}
