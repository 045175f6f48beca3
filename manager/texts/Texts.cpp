/*
 * Keeps every user-visible text as a number paired with its English wording, in one table sorted
 * by number and checked at compile time. Text finds a number by binary search and passes the
 * English to an optional translator hook, falling back to the English when the hook gives nothing.
 * SameConversions lets a caller check that a translation keeps the English's printf conversions in
 * the same order. That way a translated format is never fed arguments it does not expect.
 */
#include "Texts.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <iterator>
#include <vector>

namespace murmex {

namespace {

struct Entry {
    // The number a TextId converts to; it is unique and increasing through the table.
    int id;
    // The English wording, which is also what the translation tools see, since the macro yields
    // the literal unchanged.
    const char* english;
};

// Marks a text for the translation tools, which read the table from this
// file; to the compiler it is the English text itself, so the table needs no Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// Sorted by number.
constexpr Entry kTable[] = {
    {400, QT_TRANSLATE_NOOP("MurmexTexts", "NAME")},
    {401, QT_TRANSLATE_NOOP("MurmexTexts", "SIZE")},
    {402, QT_TRANSLATE_NOOP("MurmexTexts", "TYPE")},
    {403, QT_TRANSLATE_NOOP("MurmexTexts", "DATE")},
    {404, QT_TRANSLATE_NOOP("MurmexTexts", "FOLDER")},
    {405, QT_TRANSLATE_NOOP("MurmexTexts", "Est. Time :")},
    {406, QT_TRANSLATE_NOOP("MurmexTexts", "Elapsed  :")},
    {407, QT_TRANSLATE_NOOP("MurmexTexts", "%3.1ldMin")},
    {408, QT_TRANSLATE_NOOP("MurmexTexts", "%3.1ldSec")},
    {409, QT_TRANSLATE_NOOP("MurmexTexts", "Transfer Rate :")},
    {410, QT_TRANSLATE_NOOP("MurmexTexts", "File Size :")},
    {411, QT_TRANSLATE_NOOP("MurmexTexts", "Cancel")},
    {413, QT_TRANSLATE_NOOP("MurmexTexts", "USB Connecting")},
    {414, QT_TRANSLATE_NOOP("MurmexTexts", "%s Version %s")},
    {415, QT_TRANSLATE_NOOP("MurmexTexts", "New Folder")},
    {1005, QT_TRANSLATE_NOOP("MurmexTexts", "Unknown version\nIs this recoder have two record mode(SP/LP)?")},
    {1006, QT_TRANSLATE_NOOP("MurmexTexts", "%d File(s), %dk Free")},
    {32774, QT_TRANSLATE_NOOP("MurmexTexts", "%s already exists.\nDo you want to replace it?")},
    {57344, QT_TRANSLATE_NOOP("MurmexTexts", "Murmex PLUS")},
    {57345, QT_TRANSLATE_NOOP("MurmexTexts", "Ready")},
    {57346, QT_TRANSLATE_NOOP("MurmexTexts", "Can't found function from DLL")},
    {57347, QT_TRANSLATE_NOOP("MurmexTexts", "Can't found KVCARD.DLL")},
    {57348, QT_TRANSLATE_NOOP("MurmexTexts", "Can't found USB driver.")},
    {57349, QT_TRANSLATE_NOOP("MurmexTexts", "Memory device initialization failed.")},
    {57350, QT_TRANSLATE_NOOP("MurmexTexts", "USB setting failed.")},
    {57351, QT_TRANSLATE_NOOP("MurmexTexts", "Unknown version\nFlash memory data recognition failed.")},
    {57352, QT_TRANSLATE_NOOP("MurmexTexts", "USB  initialization failed.")},
    {57353, QT_TRANSLATE_NOOP("MurmexTexts", "Can not found file infomation from USB (Folder %s, Message %3.3d)")},
    {57354, QT_TRANSLATE_NOOP("MurmexTexts", "Can not write to USB (%8.8X)")},
    {57355, QT_TRANSLATE_NOOP("MurmexTexts", "Can not update USB system area.")},
    {57356, QT_TRANSLATE_NOOP("MurmexTexts", "Out of message.")},
    {57358, QT_TRANSLATE_NOOP("MurmexTexts", "Can not read from USB (%8.8X)")},
    {57359, QT_TRANSLATE_NOOP("MurmexTexts", "Can not make file infomation to USB (Folder %s, Free Memory %dK)")},
    {57360, QT_TRANSLATE_NOOP("MurmexTexts", "This file is can not save(Type mismatch) : %s")},
    {60001, QT_TRANSLATE_NOOP("MurmexTexts", "Can not create file : %s")},
    {60002, QT_TRANSLATE_NOOP("MurmexTexts", "Can not write file : %s")},
    {60003, QT_TRANSLATE_NOOP("MurmexTexts", "Can not read file : %s")},
    {60004, QT_TRANSLATE_NOOP("MurmexTexts", "This card's format cannot keep this file whole : %s")},
    // Why a file is not a WAVE file that can be converted; path.
    {60005, QT_TRANSLATE_NOOP("MurmexTexts", "%s : the file is too short to be a WAVE file")},
    {60006, QT_TRANSLATE_NOOP("MurmexTexts", "%s : not a WAVE file")},
    {60007, QT_TRANSLATE_NOOP("MurmexTexts", "%s : the WAVE file has no format record")},
    {60008, QT_TRANSLATE_NOOP("MurmexTexts", "%s : the WAVE file holds no sound")},
    {60010, QT_TRANSLATE_NOOP("MurmexTexts", "trc.dll not found.")},
    {60011, QT_TRANSLATE_NOOP("MurmexTexts", "Only PCM 7.2Khz 16Bit Mono\n\nError ")},
    {60012, QT_TRANSLATE_NOOP("MurmexTexts", "ACM Error")},
    {60013, QT_TRANSLATE_NOOP("MurmexTexts", "Audio Codec access error.")},
    {60014, QT_TRANSLATE_NOOP("MurmexTexts", "%s decodes to more sound than a WAVE file can hold (4 GB)")},
    {60015, QT_TRANSLATE_NOOP("MurmexTexts", "Can not write a temporary file for %s (%s)")},
    {60016, QT_TRANSLATE_NOOP("MurmexTexts", "trc.dll gave a frame of the wrong length; the encoding stops.")},
    {60017, QT_TRANSLATE_NOOP("MurmexTexts", "Can not convert a file into itself : %s")},
    {60018, QT_TRANSLATE_NOOP("MurmexTexts", "WAVE Convert")},
    {60019, QT_TRANSLATE_NOOP("MurmexTexts", "Can not read the sound data")},
    {60020, QT_TRANSLATE_NOOP("MurmexTexts", "Card image %s is smaller than 4 MB.")},
    {60021, QT_TRANSLATE_NOOP("MurmexTexts", "Card image %s: address %u is beyond the card.")},
    {60022, QT_TRANSLATE_NOOP("MurmexTexts", "Card image %s: a buffer of %zu bytes cannot hold a block.")},
    {60023, QT_TRANSLATE_NOOP("MurmexTexts", "Card image %s: cannot open (%s).")},
    {60024, QT_TRANSLATE_NOOP("MurmexTexts", "Card image %s: cannot open for writing (%s).")},
    {60025, QT_TRANSLATE_NOOP("MurmexTexts", "Card image %s: cannot read (%s).")},
    {60026, QT_TRANSLATE_NOOP("MurmexTexts", "Card image %s: cannot write (%s).")},
    {60027, QT_TRANSLATE_NOOP("MurmexTexts", "Card image %s: %llu bytes is not the size of a card (4, 8, 16 or 32 MB).")},
    {60030, QT_TRANSLATE_NOOP("MurmexTexts", "All")},
    {60031, QT_TRANSLATE_NOOP("MurmexTexts", "mxconv.dll not found.")},
    {60032, QT_TRANSLATE_NOOP("MurmexTexts", "Test Error.")},
    {60033, QT_TRANSLATE_NOOP("MurmexTexts", "PC File")},
    {60034, QT_TRANSLATE_NOOP("MurmexTexts", "recovered the card's directory from its recovery copy")},
    // The card access library's last-error codes 0-13.
    {60100, QT_TRANSLATE_NOOP("MurmexTexts", "No error.")},
    {60101, QT_TRANSLATE_NOOP("MurmexTexts", "Device open fail.\nDevice driver is not set up properly or device is not attached.")},
    {60102, QT_TRANSLATE_NOOP("MurmexTexts", "Device access fail.\nDevice driver is not set up properly or device is not attached.")},
    {60103, QT_TRANSLATE_NOOP("MurmexTexts", "I/O timeout error.\nDevice is not attached.")},
    {60104, QT_TRANSLATE_NOOP("MurmexTexts", "Timeout occurred when waiting MMC/SSFDC card response.\nThere is no MMC/SSFDC card.")},
    {60105, QT_TRANSLATE_NOOP("MurmexTexts", "MMC R1, R2, R3 response has some error.")},
    {60106, QT_TRANSLATE_NOOP("MurmexTexts", "Writing MMC/SSFDC has error.")},
    {60107, QT_TRANSLATE_NOOP("MurmexTexts", "Timeout. when waiting busy off (during write, erase operation)")},
    {60108, QT_TRANSLATE_NOOP("MurmexTexts", "Timeout occurred when waiting data token (read operation)")},
    {60109, QT_TRANSLATE_NOOP("MurmexTexts", "CRC mismatch while read operation (read block, read CID/CSD)")},
    {60110, QT_TRANSLATE_NOOP("MurmexTexts", "Unknown flash memory card")},
    {60111, QT_TRANSLATE_NOOP("MurmexTexts", "Unknown error.")},
    {60112, QT_TRANSLATE_NOOP("MurmexTexts", "Erase fail at SSFDC (bad block)")},
    {60113, QT_TRANSLATE_NOOP("MurmexTexts", "Write fail at SSFDC (bad block)")},
    // Reason lines of the audio compression manager's result codes 3, 5, 7,
    // 10, 11, 512, 513, 514, and of a conversion cut short.
    {60140, QT_TRANSLATE_NOOP("MurmexTexts", "The driver is not enabled.\n")},
    {60141, QT_TRANSLATE_NOOP("MurmexTexts", "The specified handle is invalid.\n")},
    {60142, QT_TRANSLATE_NOOP("MurmexTexts", "The system is unable to allocate resources.\n")},
    {60143, QT_TRANSLATE_NOOP("MurmexTexts", "At least one flag is invalid.\n")},
    {60144, QT_TRANSLATE_NOOP("MurmexTexts", "At least one parameter is invalid.\n")},
    {60145, QT_TRANSLATE_NOOP("MurmexTexts", "The requested operation cannot be performed.\n")},
    {60146, QT_TRANSLATE_NOOP("MurmexTexts", "The stream header specified in pash is currently in use and cannot be unprepared.\n")},
    {60147, QT_TRANSLATE_NOOP("MurmexTexts", "The stream header specified in pash is currently not prepared by the acmStreamPrepareHeader function.\n")},
    {60148, QT_TRANSLATE_NOOP("MurmexTexts", "The conversion stopped before the end of the sound.\n")},
};

constexpr bool Sorted() {
    // The comparison is strict, so a duplicate number fails the build as well as an out-of-order
    // one.
    for (std::size_t i = 1; i < std::size(kTable); ++i)
        if (kTable[i - 1].id >= kTable[i].id) return false;
    return true;
}
// EnglishText's binary search is only correct on this order.
static_assert(Sorted(), "the text table must be sorted by number");

// An atomic function pointer, so the hook can be set while other threads call Text; null means no
// translation.
std::atomic<TextTranslator> translator{nullptr};

// The conversions of a printf format in order, each from its '%' to its
// conversion letter; "%%" is no conversion.
std::vector<std::string_view> Conversions(std::string_view format) {
    std::vector<std::string_view> found;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Text between conversions is ignored.
        if (format[i] != '%') continue;
        std::size_t end = i + 1;
        // Skips flags, width, precision and length modifiers, so "%3.1ldMin" stops at 'd' and
        // yields "%3.1ld", and "%zu" stays whole.
        while (end < format.size() && std::string_view("-+ #0123456789.*hlLqjzt").find(format[end]) != std::string_view::npos)
            ++end;
        if (end >= format.size()) {
            found.push_back(format.substr(i));  // a dangling '%' counts, so it never matches a sound text
            break;
        }
        // "%%" is dropped as a literal percent sign, but a percent with something before the
        // second '%', such as "%5%", still counts.
        if (format[end] != '%' || end != i + 1) found.push_back(format.substr(i, end - i + 1));
        // Resumes after the conversion letter, so the second '%' of "%%" is not read as a new
        // start.
        i = end;
    }
    return found;
}

}  // namespace

std::vector<TextId> TextIds() {
    std::vector<TextId> ids;
    // Follows table order, so ids come back ascending.
    for (const Entry& e : kTable) ids.push_back(TextId{e.id});
    return ids;
}

std::string_view EnglishText(TextId id) {
    const int n = static_cast<int>(id);
    // lower_bound finds the first entry whose number is not below n. Only an exact match returns
    // text, so an unknown number gives an empty view.
    const auto it = std::lower_bound(std::begin(kTable), std::end(kTable), n,
                                     [](const Entry& e, int value) { return e.id < value; });
    return it != std::end(kTable) && it->id == n ? it->english : std::string_view();
}

void SetTextTranslator(TextTranslator hook) { translator.store(hook); }

std::string Text(TextId id) {
    const std::string_view english = EnglishText(id);
    // The hook is loaded once per call and receives both the id and the English wording.
    if (const TextTranslator hook = translator.load()) {
        std::string translated = hook(id, english);
        // An empty translation falls back to the English; for an unknown id with no hook the
        // result is an empty string.
        if (!translated.empty()) return translated;
    }
    return std::string(english);
}

// Compares the lists element by element, so both count and order matter. "%s Version %s" matches a
// translation with two "%s", but not one that uses "%d" or drops one.
bool SameConversions(std::string_view a, std::string_view b) { return Conversions(a) == Conversions(b); }

}  // namespace murmex
