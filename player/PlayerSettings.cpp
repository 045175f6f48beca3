/*
 * Reads and writes the player's kept volume slider and last Open folder through QSettings under
 * one organization and application name, opening a fresh settings object on each call.
 */
#include "PlayerSettings.h"

#include <QSettings>

#include <algorithm>

#include "PlayerTimes.h"

namespace murmex::player {

namespace {
const QString kOrganization = QStringLiteral("Murmex");
const QString kApplication = QStringLiteral("MXDPlayer");
const QString kVolumeKey = QStringLiteral("Volume");
const QString kFolderKey = QStringLiteral("LastFolder");
}  // namespace

int SavedVolumeSlider() {
    bool ok = false;
    const int value = QSettings(kOrganization, kApplication).value(kVolumeKey).toInt(&ok);
    // A missing or non-numeric value gives the initial slider; a stored number outside the
    // slider's range is clamped to 0..kVolumeRange.
    return ok ? std::clamp(value, 0, kVolumeRange) : kInitialVolumeSlider;
}

void SaveVolumeSlider(int value) { QSettings(kOrganization, kApplication).setValue(kVolumeKey, value); }

QString LastFolder() { return QSettings(kOrganization, kApplication).value(kFolderKey).toString(); }

void SaveLastFolder(const QString& folder) { QSettings(kOrganization, kApplication).setValue(kFolderKey, folder); }

}  // namespace murmex::player
