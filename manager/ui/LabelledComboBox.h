// A combo box that a screen reader names by its label (the accessible name
// set on it), whatever entry it shows; the shown entry is its value. Qt's
// own combo box is named by its current entry on this platform.
#pragma once

#include <QComboBox>

namespace murmex::ui {

class LabelledComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LabelledComboBox(QWidget* parent = nullptr);
};

}  // namespace murmex::ui
