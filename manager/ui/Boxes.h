// The manager's message boxes: the program's name as caption, an OK button
// for a message, Yes/No with the question icon for a question.
#pragma once

#include <QString>

#include <string>

#include "DeviceMessages.h"
#include "VariantDetector.h"

class QWidget;

namespace murmex::ui {

QString ManagerCaption();
void ShowBox(QWidget* owner, const QString& text, const QString& caption = ManagerCaption());
bool AskBox(QWidget* owner, const QString& text);
// The same from a worker thread: the user-interface thread shows the box
// while the worker waits for it to close.
void ShowBoxFromWorker(QWidget* owner, const std::string& text, const std::string& caption = {});
bool AskBoxFromWorker(QWidget* owner, const std::string& text);
inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// The card device's boxes and the SP/LP question of unmarked cards, on the
// user-interface thread (connect runs there).
class UiDeviceMessages : public DeviceMessages, public TwoModeQuestion {
public:
    explicit UiDeviceMessages(QWidget* owner) : owner_(owner) {}
    void ShowDeviceMessage(const std::string& caption, const std::string& text) override;
    bool HasTwoRecordModes() override;

private:
    QWidget* owner_;
};

}  // namespace murmex::ui
