// The editor's own texts are Japanese. Under a Japanese locale they stay as
// they are and Qt's own dialogs are Japanese too; under any other locale the
// English texts are installed.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace murmex::editor::ui {

void InstallEditorTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

}  // namespace murmex::editor::ui
