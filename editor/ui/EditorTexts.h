// The editor's texts in the active language. The program's own texts are
// Japanese; the core hands its box texts over as the user sees them, and
// they are translated here by their exact text (captions, file dialog titles
// and the device's texts are English in every language).
#pragma once

#include <QString>

#include <string>

namespace murmex::editor::ui {

// A text of the core (a box, a progress caption, a window caption) in the
// active language; texts without a translation are shown as they are.
QString CoreText(const std::string& text);
// The name an assistive tool reads for a control whose text carries a
// mnemonic: the text without its '&' markers ("&&" stays one '&').
QString WithoutMnemonic(const QString& text);

}  // namespace murmex::editor::ui
