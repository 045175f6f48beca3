#include "Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "Texts.h"

namespace murmex::ui {

namespace {

// The text table's hook. Jobs call it from their workers; translate() may be
// called from any thread.
std::string TranslateTableText(TextId, std::string_view english) {
    const QByteArray source(english.data(), static_cast<qsizetype>(english.size()));
    const QByteArray translated = QCoreApplication::translate("MurmexTexts", source.constData()).toUtf8();
    return translated == source ? std::string() : translated.toStdString();
}

// The installed translator, or null when no file for the locale was found.
QTranslator* Install(QCoreApplication& app, const QLocale& locale, const QString& name, const QString& folder) {
    auto* translator = new QTranslator(&app);
    if (translator->load(locale, name, "_", folder) && app.installTranslator(translator)) return translator;
    delete translator;
    return nullptr;
}

}  // namespace

void InstallTranslations(QCoreApplication& app) {
    const QTranslator* ours = Install(app, QLocale(), "murmexplus", ":/i18n");
    if (!ours) return;
    // Qt's texts in the language ours was found for, not the next one the
    // user listed: one window, one language.
    Install(app, QLocale(ours->language()), "qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    SetTextTranslator(&TranslateTableText);
}

}  // namespace murmex::ui
