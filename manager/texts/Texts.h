// The suite's texts by string-table number: one English table, and a hook
// through which a front end hands back the text in the user's language.
// Message boxes, questions, captions and column headers all come from here,
// so a translation reaches every one of them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace murmex {

// A string-table number. The numbers below 60000 are the resource numbers of
// the manager's string table; 60000 and up are texts this suite added.
enum class TextId : int {};

// The English text of a number; empty for a number the table does not hold.
std::string_view EnglishText(TextId id);
// Every number the table holds, in order.
std::vector<TextId> TextIds();

// Returns the text in the user's language, or an empty string to keep the
// English one. Called from any thread (jobs run on workers), so it must not
// touch widgets.
using TextTranslator = std::string (*)(TextId id, std::string_view english);
// Installs the hook (null removes it). Set it once at start, before any job runs.
void SetTextTranslator(TextTranslator translator);

// The text to show: the translation when the hook gives one, else English.
std::string Text(TextId id);

// A translated format text is used only when its conversions match the
// English text's one by one; a mistranslated "%s" must never meet an integer.
bool SameConversions(std::string_view a, std::string_view b);

// A (translated) format filled in with printf rules, however long the text
// comes out; the English format is used instead when the two do not take
// the same conversions.
template <class... Args>
std::string FormatChecked(const std::string& format, std::string_view english, Args... args) {
    const std::string used = SameConversions(format, english) ? format : std::string(english);
    const int length = std::snprintf(nullptr, 0, used.c_str(), args...);
    if (length <= 0) return {};
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), used.c_str(), args...);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The text of a numbered format filled in with printf rules.
template <class... Args>
std::string FormatText(TextId id, Args... args) {
    return FormatChecked(Text(id), EnglishText(id), args...);
}

// The numbers the manager's own code uses by name.
namespace text {
inline constexpr TextId kNameHeader{400};                // "NAME"
inline constexpr TextId kSizeHeader{401};                // "SIZE"
inline constexpr TextId kTypeHeader{402};                // "TYPE"
inline constexpr TextId kDateHeader{403};                // "DATE"
inline constexpr TextId kFolderHeader{404};              // "FOLDER"
inline constexpr TextId kUsbConnecting{413};             // status while connecting
inline constexpr TextId kVersionFormat{414};             // About box: program name, version
inline constexpr TextId kNewFolder{415};                 // "New Folder"
inline constexpr TextId kTwoModeQuestion{1005};          // SP/LP question of unmarked cards
inline constexpr TextId kRecorderStatus{1006};           // "%d File(s), %dk Free"
inline constexpr TextId kReady{57345};                   // status when idle
inline constexpr TextId kAllFolders{60030};              // first entry of the folder box
inline constexpr TextId kMxconvMissing{60031};           // the encoder library cannot be loaded
inline constexpr TextId kEncoderFailed{60032};           // the encoder library failed a file
inline constexpr TextId kPcFileType{60033};              // type column of a message holding a PC file
}  // namespace text

}  // namespace murmex
