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

}  // namespace

bool InstallProgramTranslations(QCoreApplication& app, const QString& name, const QLocale& locale) {
    const QTranslator* own = Install(app, locale, name, QStringLiteral(":/i18n"));
    if (!own) return false;
    // Qt's texts in the language ours was found for, not the next one the
    // user listed.
    Install(app, QLocale(own->language()), QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return true;
}

}  // namespace murmex::platform
