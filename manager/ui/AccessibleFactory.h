// Gives a widget class of ours an accessible interface of ours:
// QAccessible::installFactory(AccessibleFactory<Widget, Interface>) once the
// first such widget is made (installing again is harmless).
#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QString>

namespace murmex::ui {

template <class Widget, class Interface>
QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(Widget::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new Interface(static_cast<Widget*>(object));
}

}  // namespace murmex::ui
