#include "PlayerTranslations.h"

#include "ProgramTranslations.h"

namespace murmex::player {

void InstallPlayerTranslations(QCoreApplication& app, const QLocale& locale) {
    // The player's own texts are built into the program.
    platform::InstallProgramTranslations(app, QStringLiteral("mxdplayer"), locale);
}

}  // namespace murmex::player
