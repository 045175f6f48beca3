// Message boxes an assistive tool can read: the box named by its caption,
// its icon by what the icon says.
#pragma once

class QMessageBox;

namespace murmex::editor::ui {

void NameMessageBox(QMessageBox& box);

}  // namespace murmex::editor::ui
