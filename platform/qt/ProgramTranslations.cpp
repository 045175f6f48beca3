#include "ProgramTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace murmex::platform {

namespace {

QTranslator* Install(QCoreApplication& app, const QLocale& locale, const QString& name, const QString& folder) {
    auto* translator = new QTranslator(&app);
    if (translator->load(locale, name, QStringLiteral("_"), folder) && QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

void InstallQtTexts(QCoreApplication& app, QLocale::Language language) {
    Install(app, QLocale(language), QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// For a program whose texts are in `source`: the first of the locale's
// languages that is the source or has a translation wins; English when none.
bool InstallForSourceLanguage(QCoreApplication& app, const QString& name, const QLocale& locale,
                              QLocale::Language source) {
    for (const QString& tag : locale.uiLanguages()) {
        const QLocale language(tag);
        if (language.language() == source) {
            InstallQtTexts(app, source);
            return false;
        }
        if (Install(app, language, name, QStringLiteral(":/i18n"))) {
            InstallQtTexts(app, language.language());
            return true;
        }
    }
    return Install(app, QLocale(QLocale::English), name, QStringLiteral(":/i18n")) != nullptr;
}

}  // namespace

bool InstallProgramTranslations(QCoreApplication& app, const QString& name, const QLocale& locale,
                                QLocale::Language source) {
    if (source != QLocale::English) return InstallForSourceLanguage(app, name, locale, source);
    const QTranslator* own = Install(app, locale, name, QStringLiteral(":/i18n"));
    if (!own) return false;
    // Qt's texts in the language ours was found for, not the next one the
    // user listed.
    Install(app, QLocale(own->language()), QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return true;
}

}  // namespace murmex::platform
