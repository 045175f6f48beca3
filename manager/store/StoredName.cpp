/*
 * Turns name bytes stored on the card into UTF-8, and PC file names into bytes to store, through
 * iconv. Every decode path ends in Scrub, which keeps strict UTF-8 sequences and turns each other
 * byte into U+FFFD, so the output is always valid UTF-8. A codec either names one encoding or
 * picks automatically, trying UTF-8, then CP932, then CP1252. Decoded names apply only to messages
 * whose type has bit 7 set and whose file name has a dash. The part after the first dash is
 * decoded, and the result becomes one file name component with separators and control characters
 * replaced.
 */
#include "StoredName.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace murmex {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at text[at], or 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // Leads C0 and C1 fall through to 0, since they could only start overlong two-byte forms. So
    // do continuation bytes and leads F5 and above.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 is refused because after E0 the second byte must be at least A0.
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else
        return 0;
    // A sequence cut off by the end of the text is invalid.
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// Valid sequences kept, every other byte U+FFFD.
std::string Scrub(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = SequenceLength(text, at);
        // Only one byte is replaced per failure, so a trailing E2 82 becomes two U+FFFD, one for
        // each byte.
        if (n == 0) {
            out += kReplacement;
            ++at;
        } else {
            out.append(text.substr(at, n));
            at += n;
        }
    }
    return out;
}

enum class OnBadInput { Fail, Replace };

// One iconv conversion descriptor.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (Usable()) ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as (iconv_t)-1; such a converter is never closed and converts
    // nothing.
    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // All of `in` converted; a byte that does not convert either fails the
    // whole or becomes `replacement`.
    std::optional<std::string> Convert(std::string_view in, OnBadInput onBad, std::string_view replacement = {}) {
        if (!Usable()) return std::nullopt;
        std::string out;
        char* inAt = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char chunk[1024];
        // Every round takes input or fills the chunk, so this bound is never
        // reached by a converter that works.
        const std::size_t maxRounds = 4 * in.size() + 8;
        for (std::size_t round = 0; round < maxRounds; ++round) {
            char* outAt = chunk;
            std::size_t outLeft = sizeof chunk;
            // Once the input is used up, a call with no input writes any closing shift sequence,
            // and its success ends the conversion.
            const bool flushing = inLeft == 0;
            const std::size_t result = flushing ? ::iconv(cd_, nullptr, nullptr, &outAt, &outLeft)
                                                : ::iconv(cd_, &inAt, &inLeft, &outAt, &outLeft);
            // errno is taken at once, before the append can change it.
            const int error = errno;
            out.append(chunk, static_cast<std::size_t>(outAt - chunk));
            if (result != static_cast<std::size_t>(-1)) {
                if (flushing) return out;
                continue;
            }
            // E2BIG only means the 1024-byte chunk filled; what fit is kept and the next round
            // continues.
            if (error == E2BIG) continue;
            if (onBad == OnBadInput::Fail) return std::nullopt;
            if (flushing) return out;
            out += replacement;
            // With Replace, the offending byte is skipped and the replacement appended in its
            // place. The descriptor is then reset so the next byte starts from the initial state.
            ++inAt;
            --inLeft;
            ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
        }
        // Reaching the round bound gives no result at all, not a partial one.
        return std::nullopt;
    }

private:
    iconv_t cd_;
};

std::optional<std::string> Convert(const std::string& to, const std::string& from, std::string_view in,
                                   OnBadInput onBad) {
    Converter converter(to, from);
    return converter.Convert(in, onBad, kReplacement);
}

// What a stored name in this encoding reads as; never fails.
std::string DecodeAs(const std::string& encoding, std::string_view stored) {
    const auto text = Convert("UTF-8", encoding, stored, OnBadInput::Replace);
    // If iconv cannot convert from this encoding, the raw bytes are scrubbed instead.
    return text ? Scrub(*text) : Scrub(stored);
}

bool StoredNameFollows(const MessageInfo& info, std::size_t& dash) {
    dash = info.fileName.find('-');
    // A stored name follows only when bit 7 of the type is set and the file name has a dash. dash
    // receives the first dash's position, or npos.
    return (info.type & 0x80) && dash != std::string::npos;
}

}  // namespace

std::optional<StoredNameCodec> StoredNameCodec::ForEncoding(const std::string& encoding) {
    if (encoding.empty()) return std::nullopt;
    // The probe is plain ASCII letters, digits and separators, and an encoding must turn it into
    // the same bytes both ways. One that widens ASCII, such as UTF-16 with its zero bytes, is
    // refused.
    constexpr std::string_view probe = "Az09 ._-";
    const auto encoded = Convert(encoding, "UTF-8", probe, OnBadInput::Fail);
    const auto decoded = Convert("UTF-8", encoding, probe, OnBadInput::Fail);
    if (!encoded || *encoded != probe || !decoded || *decoded != probe) return std::nullopt;
    return StoredNameCodec(encoding);
}

std::string StoredNameCodec::Decode(std::string_view stored) const {
    if (!encoding_.empty()) return DecodeAs(encoding_, stored);
    if (IsValidUtf8(stored)) return std::string(stored);
    // CP932 is tried strictly and fails on the first bad byte; only then does CP1252 decode with
    // replacement.
    if (const auto text = Convert("UTF-8", "CP932", stored, OnBadInput::Fail)) return Scrub(*text);
    return DecodeAs("CP1252", stored);
}

std::string StoredNameCodec::Encode(std::string_view name) const {
    if (encoding_.empty()) return std::string(name);
    const auto bytes = Convert(encoding_, "UTF-8", name, OnBadInput::Fail);
    // A name that does not convert, or whose converted bytes contain a NUL, is stored as its UTF-8
    // bytes.
    if (!bytes || bytes->find('\0') != std::string::npos) return std::string(name);
    return *bytes;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = SequenceLength(text, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

std::string SafePcFileName(std::string_view utf8, std::size_t maxBytes) {
    // Scrubbing first makes every position start a valid sequence, so n is never 0 in the loop
    // below.
    const std::string text = Scrub(utf8);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = SequenceLength(text, at);
        const auto lead = static_cast<std::uint8_t>(text[at]);
        const auto next = n == 2 ? static_cast<std::uint8_t>(text[at + 1]) : 0;
        const bool c0 = lead < 0x20 || lead == 0x7F;
        // U+0080 to U+009F are exactly the two-byte characters with lead C2 and a second byte
        // below A0.
        const bool c1 = lead == 0xC2 && next < 0xA0;  // U+0080..U+009F
        out += (c0 || c1 || lead == '/') ? std::string_view("_") : std::string_view(text).substr(at, n);
        at += n;
    }
    if (out.empty() || out == "." || out == "..") return "_";
    if (out.size() <= maxBytes) return out;
    constexpr std::size_t kMaxKeptExtension = 16;
    const std::size_t dot = out.rfind('.');
    std::string extension;
    // An extension is kept only when the dot is not the first byte and the part from the dot is at
    // most 16 bytes and shorter than maxBytes.
    if (dot != std::string::npos && dot > 0 && out.size() - dot <= kMaxKeptExtension && out.size() - dot < maxBytes)
        extension = out.substr(dot);
    std::size_t cut = maxBytes - extension.size();
    while (cut > 0 && (static_cast<std::uint8_t>(out[cut]) & 0xC0) == 0x80) --cut;
    return out.substr(0, cut) + extension;
}

std::string DecodedFileName(const MessageInfo& info, const StoredNameCodec& codec) {
    std::size_t dash;
    if (!StoredNameFollows(info, dash)) return info.fileName;
    // The prefix through the dash is kept as stored; only the rest is decoded, and then the whole
    // name is passed through SafePcFileName.
    return SafePcFileName(info.fileName.substr(0, dash + 1) + codec.Decode(std::string_view(info.fileName).substr(dash + 1)));
}

std::string DecodedDisplayName(const MessageInfo& info, const StoredNameCodec& codec) {
    std::size_t dash;
    if (!StoredNameFollows(info, dash)) return info.displayName;
    // Takes the text after the dash of the decoded file name, so the list shows the same cleaned
    // name as the file.
    return DecodedFileName(info, codec).substr(dash + 1);
}

}  // namespace murmex
