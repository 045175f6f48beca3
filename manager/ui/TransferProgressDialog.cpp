/*
 * Shows a job's progress in a modeless dialog whose every text comes from a TransferProgressModel,
 * and Show copies all of them in at once. Start arms the dialog with the job's cancel flag, Update
 * feeds the figures, End hides it, and reject sets the flag, but only while armed.
 */
#include "TransferProgressDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace murmex::ui {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TransferProgressDialog::TransferProgressDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("139");
    setModal(false);
    auto* grid = new QGridLayout(this);
    sizeLabel_ = AddRow(grid, 0, &size_, tr("File Size"));
    rateLabel_ = AddRow(grid, 1, &rate_, tr("Transfer Rate"));
    elapsedLabel_ = AddRow(grid, 2, &elapsed_, tr("Elapsed"));
    estimateLabel_ = AddRow(grid, 3, &estimate_, tr("Est. Time"));
    percent_ = new QLabel(this);
    percent_->setObjectName("1002");
    percent_->setAlignment(Qt::AlignCenter);
    percent_->setAccessibleName(tr("Percent"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName("1001");
    bar_->setAccessibleName(tr("Progress"));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName("2");
    cancel_->setAccessibleName(tr("Cancel"));
    cancel_->setAutoDefault(false);
    grid->addWidget(percent_, 4, 0, 1, 2);
    grid->addWidget(bar_, 5, 0, 1, 2);
    grid->addWidget(cancel_, 6, 1, Qt::AlignRight);
    connect(cancel_, &QPushButton::clicked, this, &TransferProgressDialog::reject);
    // The model is reset and shown at once, so the labels hold the model's texts before the first
    // Start.
    model_.Reset();
    Show();
}

// The name label starts empty and gets its text in Show. The value is sized for a long time text
// plus 8 pixels, so the layout does not jump as the figures change.
QLabel* TransferProgressDialog::AddRow(QGridLayout* grid, int row, QLabel** value, const QString& name) {
    auto* label = new QLabel(this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    *value = new QLabel(this);
    (*value)->setAccessibleName(name);
    (*value)->setMinimumWidth(fontMetrics().horizontalAdvance("260Min 20Sec") + 8);
    label->setBuddy(*value);
    grid->addWidget(label, row, 0);
    grid->addWidget(*value, row, 1);
    return label;
}

// The flag is cleared here on the user-interface thread before the job can read it, and armed_
// lets reject set it only for this job.
void TransferProgressDialog::Start(std::atomic<int>& cancelFlag) {
    cancelFlag_ = &cancelFlag;
    cancelFlag.store(0);
    armed_ = true;
    model_.Reset("Data Up/Down");
    Show();
    show();
    raise();
}

void TransferProgressDialog::SetJobCaption(const QString& caption) {
    model_.SetCaption(caption.toStdString());
    setWindowTitle(caption);
}

void TransferProgressDialog::Update(std::uint32_t elapsedMs, std::uint32_t total, std::uint32_t done) {
    model_.Update(elapsedMs, total, done);
    Show();
}

void TransferProgressDialog::End() {
    armed_ = false;
    hide();
}

void TransferProgressDialog::reject() {
    // The flag is set only while a job is armed, but Cancelled is emitted and the dialog hidden
    // even when none is.
    if (armed_ && cancelFlag_) cancelFlag_->store(1);
    armed_ = false;
    hide();
    emit Cancelled();
}

// Rewrites every label, the bar and the Cancel text from the model, including the name labels,
// whose texts the model also decides.
void TransferProgressDialog::Show() {
    setWindowTitle(Q(model_.Caption()));
    sizeLabel_->setText(Q(model_.SizeLabel()));
    rateLabel_->setText(Q(model_.RateLabel()));
    elapsedLabel_->setText(Q(model_.ElapsedLabel()));
    estimateLabel_->setText(Q(model_.EstimateLabel()));
    size_->setText(Q(model_.Size()));
    rate_->setText(Q(model_.Rate()));
    elapsed_->setText(Q(model_.Elapsed()));
    estimate_->setText(Q(model_.Estimate()));
    percent_->setText(Q(model_.Percentage()));
    bar_->setValue(model_.Position());
    cancel_->setText(Q(model_.CancelText()));
}

}  // namespace murmex::ui
