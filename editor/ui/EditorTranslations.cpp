/*
 * Installs the editor's "murmexeditor" translations through the shared program helper, with
 * Japanese as the source language.
 */
#include "EditorTranslations.h"

#include "ProgramTranslations.h"

namespace murmex::editor::ui {

void InstallEditorTranslations(QCoreApplication& app, const QLocale& locale) {
    platform::InstallProgramTranslations(app, QStringLiteral("murmexeditor"), locale, QLocale::Japanese);
}

}  // namespace murmex::editor::ui
