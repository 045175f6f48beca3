// Message boxes and window masks.
#include <QMessageBox>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <cstdio>

#include "GuiThread.h"
#include "QtHostParts.h"

namespace murmex::legacy::qthost {

namespace {

// The library's boxes report failures ("... Error", "Out of memory. ...")
// or show diagnostics.
QMessageBox::Icon IconFor(const QString& caption, const QString& text) {
    return caption.contains(QLatin1String("Error")) || text.contains(QLatin1String("Out of memory"))
               ? QMessageBox::Warning
               : QMessageBox::Information;
}

}  // namespace

void ShowMessageBox(void*, VexWindow owner, const char* caption, const char* text) {
    const QString title = QString::fromLocal8Bit(caption ? caption : "");
    const QString body = QString::fromLocal8Bit(text ? text : "");
    const bool shown = OnGuiThread([&] {
        QMessageBox box(IconFor(title, body), title, body, QMessageBox::Ok, static_cast<QWidget*>(owner));
        box.exec();
    });
    if (!shown) std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

void SetWindowMask(void*, VexWindow window, const VexRect* rects, std::uint32_t count) {
    auto* widget = static_cast<QWidget*>(window);
    if (!widget) return;
    QRegion region;
    for (std::uint32_t i = 0; i < count; ++i) {
        const VexRect& r = rects[i];
        if (r.right > r.left && r.bottom > r.top) region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    // An empty mask means no mask to Qt; a window shaped to nothing shows
    // nothing, so it gets one pixel outside itself.
    if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
    OnGuiThread([&] { widget->setMask(region); });
}

}  // namespace murmex::legacy::qthost
