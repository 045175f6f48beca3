// The pictures of the editor's buttons and its window icon, drawn with
// QPainter at the size the buttons show them.
#pragma once

#include <QIcon>

namespace murmex::editor::ui {

enum class ButtonPicture { Open, SaveAs, Play, Stop, Pause, Record, LoopOff, LoopOn, Program };

QIcon DrawButtonIcon(ButtonPicture picture);

}  // namespace murmex::editor::ui
