/*
 * Encodes and parses clipboard file lists. Encoding percent-escapes each path into a file URI and
 * joins them, ending every URI-list line in CR LF, or putting the action word first and LF between
 * lines in the copied-files form. Parsing splits the text with ForEachLine and hands each line,
 * after the action line where there is one, to TakeUri, which keeps what PathFromFileUri accepts
 * up to kMaxClipboardPaths and counts the rest as rejected. A path that starts with '/' and holds
 * no NUL byte comes back unchanged after encoding and parsing.
 */
#include "ClipboardFiles.h"

namespace murmex::views {

namespace {

// These unreserved characters and '/' are the only bytes FileUri leaves raw.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// -1 marks a byte that is not a hex digit.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> PercentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // A '%' needs two more characters: for "ab%4" (size 4) at i = 2, i + 2 = 4 reaches the
        // size and the whole string is refused.
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "%2F" gives 2 * 16 + 15 = 47, a '/'.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        // Only s is lowered, so the prefix must be given in lower case.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Calls take(line) for every line, without its CR LF or LF.
template <class Take>
void ForEachLine(std::string_view text, Take take) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Dropping one CR makes CR LF and LF lines alike; a final newline adds no empty line,
        // because the text is then empty and the loop stops.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        take(line);
        // A last line without a newline ends the walk here.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

void TakeUri(std::string_view line, ClipboardFileList& list) {
    // Comments and blank lines count neither as paths nor as rejected.
    if (line.empty() || line.front() == '#') return;
    // Once the limit is reached, even a valid URI falls through to the rejected count.
    if (list.paths.size() < kMaxClipboardPaths) {
        if (auto path = PathFromFileUri(line)) {
            list.paths.push_back(std::move(*path));
            return;
        }
    }
    ++list.rejected;
}

}  // namespace

std::string FileUri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        // Anything else is escaped in upper-case hex: byte 0xE9 gives c >> 4 = 14, 'E', and c & 15
        // = 9, so "%E9".
        if (Unreserved(c) || c == '/') {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::optional<std::string> PathFromFileUri(std::string_view uri) {
    if (!StartsWithNoCase(uri, "file:")) return std::nullopt;
    // Control bytes travel percent-encoded; a raw one means a broken list.
    for (const char c : uri)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    // rest is what follows the five characters of "file:".
    std::string_view rest = uri.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return std::nullopt;
        rest.remove_prefix(slash);
    }
    // Refuses a relative form such as "file:p".
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    // A query or fragment has no place in a file URI of a path.
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    auto path = PercentDecoded(rest);
    // Checked after decoding, because "%00" decodes to a NUL byte that would end the path early in
    // any C-string call.
    if (!path || path->find('\0') != std::string::npos) return std::nullopt;
    return path;
}

std::string EncodeUriList(const std::vector<std::string>& paths) {
    std::string out;
    // Every line, the last one too, ends in CR LF; an empty list gives an empty string.
    for (const std::string& p : paths) out += FileUri(p) + "\r\n";
    return out;
}

std::string EncodeCopiedFiles(ClipboardAction action, const std::vector<std::string>& paths) {
    std::string out = action == ClipboardAction::Cut ? "cut" : "copy";
    // No newline follows the last URI; an empty list gives only the action word.
    for (const std::string& p : paths) out += "\n" + FileUri(p);
    return out;
}

ClipboardFileList ParseUriList(std::string_view text) {
    ClipboardFileList list;
    ForEachLine(text, [&](std::string_view line) { TakeUri(line, list); });
    return list;
}

ClipboardFileList ParseCopiedFiles(std::string_view text) {
    ClipboardFileList list;
    bool first = true;
    ForEachLine(text, [&](std::string_view line) {
        // The first line is always taken as the action line, even when it is a URI, and then
        // counts as one rejected.
        if (first) {
            first = false;
            if (line == "copy") list.action = ClipboardAction::Copy;
            else if (line == "cut") list.action = ClipboardAction::Cut;
            else ++list.rejected;
            return;
        }
        TakeUri(line, list);
    });
    return list;
}

}  // namespace murmex::views
