#include "Language.h"

#include <QCoreApplication>

#include "ProgramTranslations.h"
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

}  // namespace

void InstallTranslations(QCoreApplication& app) {
    if (platform::InstallProgramTranslations(app, "murmexplus")) SetTextTranslator(&TranslateTableText);
}

}  // namespace murmex::ui
