/*
 * Lays out the recorder listing for the terminal and for scripts: an aligned text table whose name
 * column is padded by display columns, not bytes; single-line JSON for the listing and for card
 * info; and the lookup that turns a MSG operand into a message's item data. Columns measures UTF-8
 * width, JsonLine serialises with invalid bytes replaced, and SameFolderName gives the
 * case-insensitive folder match that FindFolder and ResolveMessage share. Every function reads the
 * recorder and the message list it is given and changes neither.
 */
#include "Listing.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cwchar>
#include <nlohmann/json.hpp>
#include <sstream>

#include "VariantTable.h"

namespace murmex::cli {

namespace {

// Terminal columns of a UTF-8 text: East Asian wide characters take two.
std::size_t Columns(const std::string& utf8) {
    // Created once and kept for the process; if the system has no C.UTF-8 locale this is null, and
    // every character then counts as one column.
    static const locale_t utf8Locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    const locale_t previous = utf8Locale ? ::uselocale(utf8Locale) : locale_t{};
    std::size_t columns = 0;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < utf8.size();) {
        wchar_t ch;
        const std::size_t n = utf8Locale ? std::mbrtowc(&ch, utf8.data() + at, utf8.size() - at, &state)
                                         : static_cast<std::size_t>(-1);
        // mbrtowc returns 0 for a NUL byte and (size_t)-1 or -2 for a bad or cut-off sequence, and
        // both of those exceed the bytes left. The shift state is reset so the next byte starts
        // clean.
        if (n == 0 || n > utf8.size() - at) {
            // Without the locale (or on a broken byte) count a column per character.
            state = {};
            // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx), so a multibyte
            // character still adds one column.
            columns += (static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80;
            ++at;
            continue;
        }
        // wcwidth gives 2 for wide characters, so "日本" (6 bytes) measures 4 columns. A negative
        // result, for a non-printable character, is counted as 1.
        const int width = ::wcwidth(ch);
        columns += width < 0 ? 1 : static_cast<std::size_t>(width);
        at += n;
    }
    if (utf8Locale) ::uselocale(previous);
    return columns;
}

// Keys in the order they are written, as readers of the older output saw them.
using Json = nlohmann::ordered_json;

// Names are valid UTF-8 by now; should a byte slip through, it is replaced
// rather than make the whole output unreadable.
std::string JsonLine(const Json& j) {
    // The indent of -1 gives compact output on one line, so each call yields exactly one
    // newline-terminated JSON document.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Compares byte by byte after tolower, so only single-byte letters fold; strings of different byte
// lengths never match.
bool SameFolderName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Returns the lowest-numbered folder whose name matches, or nullopt when none does.
std::optional<std::uint32_t> FindFolder(const CRecorder& recorder, const std::string& name) {
    for (std::uint32_t f = 0; f < recorder.GetFolderCount(); ++f)
        if (SameFolderName(recorder.GetFolderName(f), name)) return f;
    return std::nullopt;
}

std::string TableText(const CRecorder& recorder, const std::vector<MessageInfo>& messages) {
    // Starts at 4, the width of the "NAME" heading, so the header stays aligned even when every
    // name is shorter or the list is empty.
    std::size_t nameWidth = 4;
    for (const auto& m : messages) nameWidth = std::max(nameWidth, Columns(m.displayName));
    std::ostringstream out;
    char line[512];
    std::snprintf(line, sizeof line, "%-*s %9s  %-6s %-17s  %s\n", static_cast<int>(nameWidth), "NAME", "SIZE",
                  "FOLDER", "DATE", "TYPE");
    out << line;
    for (const auto& m : messages) {
        // The name is padded here by display columns rather than through printf's %-*s, which
        // counts bytes and would misalign wide characters. It also keeps long names out of the
        // fixed 512-byte line buffer.
        out << m.displayName << std::string(nameWidth - Columns(m.displayName), ' ');
        std::snprintf(line, sizeof line, " %9s  %-6s %-17s  %s\n", views::SizeText(m.length).c_str(),
                      recorder.GetFolderName(m.folder).c_str(), views::DateText(m.stamp).c_str(),
                      views::TypeText(m.type).c_str());
        out << line;
    }
    // The recorder's status line always closes the table, even when no messages are listed.
    out << views::StatusLine(recorder) << "\n";
    return out.str();
}

// Folders lists every folder on the card, including empty ones, while messages holds only the
// entries passed in. Keys keep their written order because Json is ordered_json.
std::string ListingJson(const CRecorder& recorder, const std::vector<MessageInfo>& messages) {
    const CMessageStore& store = recorder.Store();
    Json folders = Json::array();
    for (std::uint32_t f = 0; f < recorder.GetFolderCount(); ++f) folders.push_back(recorder.GetFolderName(f));
    Json listed = Json::array();
    for (const MessageInfo& m : messages)
        listed.push_back({{"folder", recorder.GetFolderName(m.folder)},
                          {"slot", m.slot},
                          {"file_name", m.fileName},
                          {"display_name", m.displayName},
                          {"type", m.type},
                          {"length", m.length},
                          {"seconds", m.seconds},
                          {"date", m.stamp}});
    return JsonLine({{"variant", VariantCodeText(store.GetVariantCode())},
                     {"block_size", store.GetBlockSize()},
                     {"blocks", store.GetBlockCount()},
                     {"free_bytes", recorder.GetFreeBytes()},
                     {"folders", folders},
                     {"messages", listed}});
}

std::string InfoText(const CRecorder& recorder, bool json) {
    const CMessageStore& store = recorder.Store();
    // Assumes the store already has a variant and a current layout; both pointers are dereferenced
    // without a check.
    const VariantDescriptor& v = *store.GetVariant();
    const CardLayout& layout = *store.CurrentLayout();
    const std::string format = v.IsDvr() ? "DVR generation " + std::to_string(v.Generation()) : "marker";
    const std::string writeBack = v.writeBack == WriteBackScheme::Alternating ? "alternating" : "in place";
    if (json)
        return JsonLine({{"variant", VariantCodeText(v.code)},
                         {"format", format},
                         {"card_mb", v.cardMegabytes},
                         {"block_size", v.blockSize},
                         {"blocks", v.blockCount},
                         {"free_blocks", store.GetFreeBlockCount()},
                         {"free_bytes", recorder.GetFreeBytes()},
                         {"messages", recorder.GetTotalMessages()},
                         {"folders", recorder.GetFolderCount()},
                         {"native_extension", store.GetDefaultExtension()},
                         {"write_back", writeBack},
                         {"system_block", layout.SystemBlockNumber()},
                         {"link_block", layout.LinkBlockNumber()}});
    std::ostringstream out;
    out << "Variant:        " << VariantCodeText(v.code) << " (" << format << ", " << v.cardMegabytes << " MB card)\n"
        << "Blocks:         " << v.blockCount << " of " << v.blockSize << " bytes\n"
        << "Free:           " << store.GetFreeBlockCount() << " blocks, " << recorder.GetFreeBytes() / 1024 << "k\n"
        << "Folders:        ";
    // Writes name(count) pairs separated by single spaces with no leading space, e.g. "A(3) B(0)".
    for (std::uint32_t f = 0; f < recorder.GetFolderCount(); ++f)
        out << (f ? " " : "") << recorder.GetFolderName(f) << "(" << recorder.GetMessageCount(f) << ")";
    out << "\nMessages:       " << recorder.GetTotalMessages() << "\n"
        << "Native files:   ." << store.GetDefaultExtension() << "\n"
        << "Write-back:     " << writeBack << " (system block " << layout.SystemBlockNumber() << ", link block "
        << layout.LinkBlockNumber() << ")\n";
    return out.str();
}

// Tries three forms in turn: an exact file name, then a display name only if exactly one listed
// message has it, then FOLDER:SLOT. Only messages in the given list can be found.
Resolved ResolveMessage(const CRecorder& recorder, const std::vector<MessageInfo>& listed, const std::string& operand) {
    for (const auto& m : listed)
        if (m.fileName == operand) return {ItemData(m.folder, m.slot), {}};
    // The NAME column shows a data message's own name; take it when it names one message.
    const auto sameDisplay = [&](const MessageInfo& m) { return m.displayName == operand; };
    const auto named = std::count_if(listed.begin(), listed.end(), sameDisplay);
    if (named == 1) {
        const auto m = std::find_if(listed.begin(), listed.end(), sameDisplay);
        return {ItemData(m->folder, m->slot), {}};
    }
    // An ambiguous display name stops the search here, even if the operand would also parse as
    // FOLDER:SLOT.
    if (named > 1) return {std::nullopt, operand + " names several messages; use its file name or FOLDER:SLOT"};
    // Splits at the last colon, so a folder name that itself contains ':' still resolves.
    const auto colon = operand.rfind(':');
    if (colon != std::string::npos) {
        const auto folder = FindFolder(recorder, operand.substr(0, colon));
        const std::string number = operand.substr(colon + 1);
        // Up to five digits keeps stoul far from overflow. The folder part matches
        // case-insensitively through FindFolder.
        if (folder && !number.empty() && number.size() < 6 &&
            std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); })) {
            // The typed number is one-based: "a:1" selects the message with slot 0 in folder A,
            // and "A:0" selects nothing.
            const std::uint32_t slot = static_cast<std::uint32_t>(std::stoul(number));
            for (const auto& m : listed)
                if (m.folder == *folder && m.slot + 1 == slot) return {ItemData(m.folder, m.slot), {}};
        }
    }
    // Also reached when the folder exists but no listed message sits at that slot.
    return {std::nullopt, "no such message: " + operand};
}

}  // namespace murmex::cli
