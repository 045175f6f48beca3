// The names data messages keep on the card are bytes in the code page of the
// PC that stored them. Here they become UTF-8 for display, JSON and PC file
// names, and a PC file's name becomes the bytes to store. The card's bytes
// are never changed by reading them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "CRecorder.h"

namespace murmex {

class StoredNameCodec {
public:
    // Automatic: valid UTF-8 as it is, otherwise code page 932 when the bytes
    // are valid there, otherwise code page 1252.
    StoredNameCodec() = default;

    // One encoding, by its iconv name, both ways. Refused (nullopt) when iconv
    // cannot convert between it and UTF-8, or when it does not keep plain
    // ASCII as it is (a stored name ends at its first NUL byte).
    static std::optional<StoredNameCodec> ForEncoding(const std::string& encoding);

    // Empty when automatic.
    const std::string& Encoding() const { return encoding_; }

    // Always valid UTF-8; bytes that do not decode become U+FFFD.
    std::string Decode(std::string_view stored) const;

    // The bytes to store for a PC file name: the name in the chosen encoding;
    // as it is when automatic, or when the encoding lacks one of its
    // characters (nothing is lost, and Decode reads it back).
    std::string Encode(std::string_view name) const;

private:
    explicit StoredNameCodec(std::string encoding) : encoding_(std::move(encoding)) {}

    std::string encoding_;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Longest file name component the PC's file systems take, in bytes.
constexpr std::size_t kMaxPcFileNameBytes = 255;

// UTF-8 text made one harmless file name component: path separators and
// control characters become '_', "." and ".." become "_", and a name longer
// than maxBytes is cut at a character boundary, keeping a short extension.
std::string SafePcFileName(std::string_view utf8, std::size_t maxBytes = kMaxPcFileNameBytes);

// A message's names with its stored name decoded: the PC file name
// (MsgA003-日本.doc) and the name the list shows (日本.doc). Voice messages
// keep the store's names.
std::string DecodedFileName(const MessageInfo& info, const StoredNameCodec& codec);
std::string DecodedDisplayName(const MessageInfo& info, const StoredNameCodec& codec);

}  // namespace murmex
