/*
 * Supplies the combo box's accessible interface: the name stays what QAccessibleWidget reports,
 * the value is the current entry, the popup's list view is the single child, and the state and the
 * show-menu action both follow the popup's visibility. The constructor registers a factory so that
 * Qt can build this interface for the box.
 */
#include "LabelledComboBox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

#include "AccessibleFactory.h"

namespace murmex::ui {

namespace {

class AccessibleLabelledComboBox : public QAccessibleWidget {
public:
    explicit AccessibleLabelledComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Box()->currentText();
        return QAccessibleWidget::text(t);  // the name is the accessible name
    }
    // The popup's list, as Qt's own combo box has it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == Box()->view() ? 0 : -1;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        // Expanded is read live from the popup view, so it is right however the popup was opened
        // or closed.
        s.expanded = Box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), setFocusAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction()) return QAccessibleWidget::doAction(action);
        // Show-menu toggles: it closes an open popup and opens a closed one.
        if (Box()->view()->isVisible()) Box()->hidePopup();
        else Box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

}  // namespace

LabelledComboBox::LabelledComboBox(QWidget* parent) : QComboBox(parent) {
    QAccessible::installFactory(AccessibleFactory<LabelledComboBox, AccessibleLabelledComboBox>);
}

}  // namespace murmex::ui
