/*
 * Builds the recorder list's rows. ListMessages reads each message's info through the recorder and
 * decodes its stored names. ListRecorderRows turns that info into rows of column texts and an
 * icon, and links each continuation message to the nearest earlier message in its folder that is
 * not a continuation. A message whose info cannot be read becomes a formatted text instead of a
 * row.
 */
#include "RecorderRows.h"

#include <cstdio>

#include "SortKeys.h"
#include "Texts.h"

namespace murmex::views {

namespace {

constexpr TextId kNoFileInformation{57353};
// Record kind of a continuation message (types 2 and 3).
constexpr std::uint8_t kContinuationKind = 1;

// The folder name is passed in because the caller fetches it once per folder, and the icon depends
// on it.
RecorderRow MakeRow(const MessageInfo& m, const std::string& folderName) {
    RecorderRow row;
    row.item = ItemData(m.folder, m.slot);
    row.length = m.length;
    row.name = m.displayName;
    row.size = SizeText(m.length);
    row.folder = folderName;
    row.date = DateText(m.stamp);
    row.type = TypeText(m.type);
    row.icon = IconFor(m.type, folderName);
    return row;
}

// The head of every continuation slot of the folder, by slot; one pass.
std::vector<std::optional<std::uint32_t>> Heads(const CRecorder& recorder, std::uint32_t folder) {
    const std::uint32_t count = recorder.GetMessageCount(folder);
    std::vector<std::optional<std::uint32_t>> heads(count);
    std::optional<std::uint32_t> head;
    // A continuation slot takes the item data of the latest earlier slot that is not a
    // continuation. One at slot 0, or after only continuations, keeps none. Kinds 0,1,1,0,1 give
    // none, s0, s0, none, s3.
    for (std::uint32_t slot = 0; slot < count; ++slot) {
        if (recorder.GetRecordKind(folder, slot) == kContinuationKind)
            heads[slot] = head;
        else
            head = ItemData(folder, slot);
    }
    return heads;
}

}  // namespace

// Any other index, negative ones included, gives the name.
const std::string& RecorderRow::Column(int column) const {
    switch (column) {
        case kRecorderSize: return size;
        case kRecorderFolder: return folder;
        case kRecorderDate: return date;
        case kRecorderType: return type;
        default: return name;
    }
}

// SIZE sorts by the byte length, since the rounded kilobyte text makes different lengths equal.
// SortKey prefixes the item data only for columns 0 and 1.
std::string RecorderRow::SortKeyOf(int column) const {
    return column == kRecorderSize ? LengthSortKey(length, item) : SortKey(item, column, Column(column));
}

Listed ListMessages(const CRecorder& recorder, std::optional<std::uint32_t> only, const StoredNameCodec& names) {
    Listed out;
    for (std::uint32_t f = 0; f < recorder.GetFolderCount(); ++f) {
        // A folder number at or past GetFolderCount gives an empty listing.
        if (only && *only != f) continue;
        for (std::uint32_t j = 0; j < recorder.GetMessageCount(f); ++j) {
            MessageInfo info;
            if (recorder.GetMessageInfo(f, j, info)) {
                // Both names are decoded from the stored fields before either is replaced.
                std::string displayName = DecodedDisplayName(info, names);
                info.fileName = DecodedFileName(info, names);
                info.displayName = std::move(displayName);
                out.messages.push_back(std::move(info));
            } else
                out.unreadable.push_back(
                    FormatText(kNoFileInformation, recorder.GetFolderName(f).c_str(), static_cast<int>(j + 1)));
        }
    }
    return out;
}

RecorderRows ListRecorderRows(const CRecorder& recorder, std::optional<std::uint32_t> folder,
                              const StoredNameCodec& names) {
    Listed listed = ListMessages(recorder, folder, names);
    RecorderRows out;
    out.unreadable = std::move(listed.unreadable);
    out.rows.reserve(listed.messages.size());
    std::optional<std::uint32_t> headsFolder;
    std::vector<std::optional<std::uint32_t>> heads;
    std::string folderName;
    for (const MessageInfo& m : listed.messages) {
        // Messages come folder by folder, so heads and the name are fetched once per run of a
        // folder.
        if (headsFolder != m.folder) {
            headsFolder = m.folder;
            heads = Heads(recorder, m.folder);
            folderName = recorder.GetFolderName(m.folder);
        }
        RecorderRow row = MakeRow(m, folderName);
        // A slot at or past the count Heads read keeps no head.
        if (m.slot < heads.size()) row.head = heads[m.slot];
        out.rows.push_back(std::move(row));
    }
    return out;
}

std::string TypeText(std::uint8_t type) {
    switch (type) {
        case 0: return "SP";
        case 1: return "LP";
        case 2: case 3: return "*";
        case 6: case 7: return "TTS";
        case 128: return Text(text::kPcFileType);
        default: return "";
    }
}

// Widening to 64 bits keeps the +1023 from wrapping. 0 gives 0KB, 1 and 1024 give 1KB, and 1025
// gives 2KB.
std::string SizeText(std::uint32_t length) { return std::to_string((std::uint64_t{length} + 1023) / 1024) + "KB"; }

std::string DateText(const DateStamp& s) {
    char text[48];
    // Each field has at least two digits, zero-padded: 5,3,9,7,4,2 gives "05-03-09 07:04.02".
    std::snprintf(text, sizeof text, "%2.2d-%2.2d-%2.2d %2.2d:%2.2d.%2.2d", s[0], s[1], s[2], s[3], s[4], s[5]);
    return text;
}

int IconFor(std::uint8_t type, const std::string& folderName) {
    // Any type with the top bit set gets the data icon, whatever the folder.
    if (type & 0x80) return kDataIcon;
    return folderName == "Pic" ? kPictureIcon : kVoiceIcon;
}

std::string StatusLine(const CRecorder& recorder) {
    // Free space is in whole kilobytes, rounded down.
    return FormatText(text::kRecorderStatus, static_cast<int>(recorder.GetTotalMessages()),
                      static_cast<int>(recorder.GetFreeBytes() / 1024));
}

}  // namespace murmex::views
