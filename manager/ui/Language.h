// The user's language: Qt's own texts (standard buttons, file dialogs), the
// manager's texts and the suite's text table, chosen by QLocale() so that
// LANG, LC_ALL and LANGUAGE decide.
#pragma once

class QCoreApplication;

namespace murmex::ui {

// Installs the translations for the user's language, once, right after the
// application object is made and before any window exists. A language the
// manager has no translation for (English among them) keeps every text as
// it is: no translator and no text-table hook are installed then.
void InstallTranslations(QCoreApplication& app);

}  // namespace murmex::ui
