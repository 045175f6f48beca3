// What the player keeps between runs: the volume slider and the folder the
// Open dialog last took a file from.
#pragma once

#include <QString>

namespace murmex::player {

int SavedVolumeSlider();  // the initial volume when none was kept
void SaveVolumeSlider(int value);
QString LastFolder();     // empty when none was kept
void SaveLastFolder(const QString& folder);

}  // namespace murmex::player
