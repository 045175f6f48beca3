/*
 * Gives a message box names an assistive tool can read. The box takes its caption as its name, and
 * its icon label gets a translated name for the icon kind.
 */
#include "MessageBoxNames.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>

namespace murmex::editor::ui {

namespace {

QString IconName(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Question: return QCoreApplication::translate("MessageBoxNames", "質問");
    case QMessageBox::Critical: return QCoreApplication::translate("MessageBoxNames", "エラー");
    case QMessageBox::Warning: return QCoreApplication::translate("MessageBoxNames", "警告");
    case QMessageBox::Information: return QCoreApplication::translate("MessageBoxNames", "情報");
    case QMessageBox::NoIcon: break;
    }
    // Any other icon, NoIcon included, is named with a fixed program name.
    return QStringLiteral("Murmex Editor");  // the program's own picture
}

}  // namespace

void NameMessageBox(QMessageBox& box) {
    box.setAccessibleName(box.windowTitle());
    // The icon label is found by the object name Qt gives it inside the box. If there is no such
    // label, only the box is named.
    if (auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        icon->setAccessibleName(IconName(box.icon()));
}

}  // namespace murmex::editor::ui
