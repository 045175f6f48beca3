// "Select Mode": SP or LP for the voice files a conversion makes.
#pragma once

#include <QDialog>

class QRadioButton;

namespace murmex::ui {

class SelectModeDialog : public QDialog {
    Q_OBJECT
public:
    // Edits mode in place: 2 SP, 0 LP; any other value starts as SP.
    SelectModeDialog(int& mode, QWidget* parent = nullptr);
    QRadioButton* Sp() const { return sp_; }
    QRadioButton* Lp() const { return lp_; }

private:
    int& mode_;
    QRadioButton* sp_;
    QRadioButton* lp_;
};

}  // namespace murmex::ui
