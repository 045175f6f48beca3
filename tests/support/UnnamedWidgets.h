// The check every window test of the Qt programs makes: no control a user
// reads or clicks is without an accessible name.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QWidget>

namespace murmex::test {

// Every widget of the window a user reads or clicks, by class, whose
// accessible name is empty; shown as "class objectName".
inline QStringList UnnamedWidgets(QWidget* window) {
    QStringList unnamed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool readOrClicked = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                   qobject_cast<QAbstractItemView*>(w) || qobject_cast<QProgressBar*>(w) ||
                                   qobject_cast<QLabel*>(w);
        if (!readOrClicked || !w->isVisibleTo(window)) continue;
        // A viewport's or a combo's own inner views are named by their owner.
        if (qobject_cast<QAbstractItemView*>(w) && qobject_cast<QComboBox*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QString(w->metaObject()->className()) + " " + w->objectName();
    }
    return unnamed;
}

}  // namespace murmex::test
