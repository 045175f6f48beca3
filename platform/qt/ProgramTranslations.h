// A desktop program in the user's language: its own texts, built into the
// program under :/i18n, and Qt's texts (standard buttons, file dialogs) in
// the same language, so one window never mixes two.
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace murmex::platform {

// Installs `name`_xx.qm from :/i18n for the first of the locale's languages
// it has, then Qt's own translation for that language; `app` owns both.
// False, and nothing installed, when the program has no translation for the
// locale (English among them).
//
// A program written in another language than English (`source`) needs no
// translation for that language, only Qt's; under any locale whose languages
// come to neither the source nor one it has, it speaks English, from
// `name`_en.qm. True when a translation of the program's own was installed.
bool InstallProgramTranslations(QCoreApplication& app, const QString& name, const QLocale& locale = QLocale(),
                                QLocale::Language source = QLocale::English);

}  // namespace murmex::platform
