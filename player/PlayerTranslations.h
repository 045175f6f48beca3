// The player speaks the user's language where it has the texts (English and
// Japanese), and so do Qt's own dialogs where Qt's translations are installed.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace murmex::player {

// Installs the translators for `locale` into `app` (which owns them);
// nothing is installed for English or for a language without texts.
void InstallPlayerTranslations(QCoreApplication& app, const QLocale& locale = QLocale());

}  // namespace murmex::player
