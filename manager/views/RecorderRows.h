// The recorder list's rows: the five column texts, the icon and the item
// data of every message, read through the recorder, and the status line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CRecorder.h"
#include "StoredName.h"

namespace murmex::views {

// Indices into the recorder list's image lists.
enum RecorderIcon : int { kVoiceIcon = 0, kPictureIcon = 1, kDataIcon = 2 };

// Column order of the recorder list.
enum RecorderColumn : int { kRecorderName = 0, kRecorderSize, kRecorderFolder, kRecorderDate, kRecorderType };

struct RecorderRow {
    std::uint32_t item = 0;  // folder × 65536 + slot
    std::uint32_t length = 0;
    std::string name;
    std::string size;
    std::string folder;
    std::string date;
    std::string type;
    int icon = kVoiceIcon;
    // Item data of the message a continuation ("*") message belongs to; none
    // for every other message and for a continuation without one.
    std::optional<std::uint32_t> head;

    const std::string& Column(int column) const;
    // The key the list sorts this row by in a column: SIZE by the length.
    std::string SortKeyOf(int column) const;
};

// The messages of every folder, or only of `folder`, in folder then slot
// order, with stored names decoded by `names`; one text (message 57353) per
// message that could not be described.
struct Listed {
    std::vector<MessageInfo> messages;
    std::vector<std::string> unreadable;
};
Listed ListMessages(const CRecorder& recorder, std::optional<std::uint32_t> folder,
                    const StoredNameCodec& names = StoredNameCodec());

// The same listing as rows, each knowing its continuation head.
struct RecorderRows {
    std::vector<RecorderRow> rows;
    std::vector<std::string> unreadable;
};
RecorderRows ListRecorderRows(const CRecorder& recorder, std::optional<std::uint32_t> folder,
                              const StoredNameCodec& names = StoredNameCodec());

// Column texts.
std::string TypeText(std::uint8_t type);      // "SP", "LP", "*", "TTS", "PC File" or empty
std::string SizeText(std::uint32_t length);   // whole kilobytes, rounded up: "2KB"
std::string DateText(const DateStamp& stamp); // "YY-MM-DD hh:mm.ss"
int IconFor(std::uint8_t type, const std::string& folderName);

// "%d File(s), %dk Free" for the status bar.
std::string StatusLine(const CRecorder& recorder);

}  // namespace murmex::views
