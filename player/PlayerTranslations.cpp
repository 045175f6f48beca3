#include "PlayerTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace murmex::player {

namespace {

void Install(QCoreApplication& app, const QLocale& locale, const QString& name, const QString& directory) {
    auto* translator = new QTranslator(&app);
    if (translator->load(locale, name, QStringLiteral("_"), directory))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace

void InstallPlayerTranslations(QCoreApplication& app, const QLocale& locale) {
    // The player's own texts are built into the program.
    Install(app, locale, QStringLiteral("mxdplayer"), QStringLiteral(":/i18n"));
    Install(app, locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace murmex::player
