/*
 * Builds the SP/LP choice dialog, which writes the choice straight into the caller's integer as
 * the radio buttons change, so the value is already set when OK closes the dialog.
 */
#include "SelectModeDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "CodecLibrary.h"

namespace murmex::ui {

SelectModeDialog::SelectModeDialog(int& mode, QWidget* parent)
    : QDialog(parent), mode_(mode), sp_(new QRadioButton(tr("SP"), this)), lp_(new QRadioButton(tr("LP"), this)) {
    setObjectName("160");
    setWindowTitle(tr("Select Mode"));
    sp_->setObjectName("1012");
    lp_->setObjectName("1013");
    sp_->setAccessibleName(tr("SP"));
    lp_->setAccessibleName(tr("LP"));
    // Any value that is not LP is forced to SP before a button is checked, so the caller's
    // variable always ends as one of the two modes.
    if (mode_ != kModeLp) mode_ = kModeSp;
    (mode_ == kModeLp ? lp_ : sp_)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sp_);
    layout->addWidget(lp_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The two buttons are exclusive, so watching SP alone is enough: it turns off exactly when LP
    // turns on.
    connect(sp_, &QRadioButton::toggled, this, [this](bool on) { mode_ = on ? kModeSp : kModeLp; });
}

}  // namespace murmex::ui
