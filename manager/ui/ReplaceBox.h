// The question a download asks before it replaces a PC file: Yes, Yes to
// All, No or No to All, naming the size and date of the file on the PC and
// of the message that would replace it, as the two lists show them.
#pragma once

#include <QCoreApplication>
#include <QString>

#include "JobFrontEnd.h"

class QWidget;

namespace murmex::ui {

class ReplaceBox {
    Q_DECLARE_TR_FUNCTIONS(murmex::ui::ReplaceBox)
public:
    static QString Text(const ReplaceQuestion& question);
    // Shows the box on the user-interface thread; closing it is No.
    static ReplaceAnswer Ask(QWidget* owner, const ReplaceQuestion& question);
};

}  // namespace murmex::ui
