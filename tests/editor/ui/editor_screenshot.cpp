// Makes the README's picture of the editor: a voice recording opened, three
// to nine seconds selected and copied, so the clipboard window stands docked
// above the main window. Each window is drawn under a plain caption bar.
// usage: editor_screenshot OUT.png FILE.wav   (under xvfb-run; in the locale
// of the environment: LANG=ja_JP.UTF-8 gives the Japanese picture)
#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <cstdio>

#include "ClipBordWindow.h"
#include "EditorTranslations.h"
#include "EditorWindow.h"
#include "QtVexHost.h"
#include "VexLibrary.h"

namespace {

constexpr int kCaption = 22;

QImage WithCaption(QWidget& window) {
    const QImage client = window.grab().toImage();
    QImage framed(client.width() + 2, client.height() + kCaption + 1, QImage::Format_RGB32);
    framed.fill(QColor(60, 60, 60));
    QPainter p(&framed);
    p.fillRect(1, 1, framed.width() - 2, kCaption - 1, QColor(48, 80, 140));
    QFont font = QApplication::font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 1, framed.width() - 16, kCaption - 1), Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle());
    p.drawImage(1, kCaption, client);
    return framed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: editor_screenshot OUT.png FILE.wav\n");
        return 2;
    }
    QApplication app(argc, argv);
    murmex::editor::ui::InstallEditorTranslations(app);
    std::string missing;
    auto vex = murmex::editor::VexLibrary::Load(&missing);
    if (!vex) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return 3;
    }
    murmex::legacy::InstallQtVexHost((*vex)->vex_SetHost);
    murmex::editor::ui::EditorWindow window(*vex);
    window.show();
    if (!window.Session().OpenFile(argv[2])) return 1;
    for (const char* key : {"Right", "Shift+Right", "Shift+Right", "Ctrl+C"}) window.PressKey(key);
    QTimer::singleShot(500, [&] {
        const QImage clip = WithCaption(*window.ClipWindow());
        const QImage main = WithCaption(window);
        QImage both(std::max(clip.width(), main.width()), clip.height() + main.height(), QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawImage(0, 0, clip);
        p.drawImage(0, clip.height(), main);
        p.end();
        QApplication::exit(both.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1);
    });
    return app.exec();
}
