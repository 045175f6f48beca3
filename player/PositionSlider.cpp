#include "PositionSlider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QProxyStyle>

#include "PlayerTimes.h"

namespace murmex::player {

namespace {

// The application's style, except that the left button sets the slider
// where it is pressed instead of stepping a page towards it.
class ClickJumpsStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// A slider whose value text is the time; the numeric value interface stays
// for tools that set the position.
class PositionAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PositionAccessible(PositionSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The value's text is the time. Bridges that carry only the number
    // (AT-SPI as Qt serves it) find the time as the description too.
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value || type == QAccessible::Description) return Slider()->TimeText();
        return QAccessibleWidget::text(type);
    }
    QVariant currentValue() const override { return Slider()->value(); }
    void setCurrentValue(const QVariant& value) override { Slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return Slider()->maximum(); }
    QVariant minimumValue() const override { return Slider()->minimum(); }
    QVariant minimumStepSize() const override { return Slider()->singleStep(); }

private:
    PositionSlider* Slider() const { return static_cast<PositionSlider*>(widget()); }
};

QAccessibleInterface* PositionAccessibleFactory(const QString&, QObject* object) {
    if (auto* slider = qobject_cast<PositionSlider*>(object)) return new PositionAccessible(slider);
    return nullptr;
}

}  // namespace

PositionSlider::PositionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&PositionAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    auto* style = new ClickJumpsStyle;
    style->setParent(this);
    setStyle(style);
    setRange(0, kPositionRange);
}

void PositionSlider::SetTimeText(const QString& text) {
    if (text == timeText_) return;
    timeText_ = text;
    QAccessibleValueChangeEvent changed(this, value());
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
}

}  // namespace murmex::player
