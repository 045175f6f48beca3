#include "Texts.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <iterator>
#include <vector>

namespace murmex {

namespace {

struct Entry {
    int id;
    const char* english;
};

// Sorted by number.
constexpr Entry kTable[] = {
    {400, "NAME"},
    {401, "SIZE"},
    {402, "TYPE"},
    {403, "DATE"},
    {404, "FOLDER"},
    {405, "Est. Time :"},
    {406, "Elapsed  :"},
    {407, "%3.1ldMin"},
    {408, "%3.1ldSec"},
    {409, "Transfer Rate :"},
    {410, "File Size :"},
    {411, "Cancel"},
    {413, "USB Connecting"},
    {414, "%s Version %s"},
    {415, "New Folder"},
    {1005, "Unknown version\nIs this recoder have two record mode(SP/LP)?"},
    {1006, "%d File(s), %dk Free"},
    {32774, "%s already exists.\nDo you want to replace it?"},
    {57344, "Murmex PLUS"},
    {57345, "Ready"},
    {57346, "Can't found function from DLL"},
    {57347, "Can't found KVCARD.DLL"},
    {57348, "Can't found USB driver."},
    {57349, "Memory device initialization failed."},
    {57350, "USB setting failed."},
    {57351, "Unknown version\nFlash memory data recognition failed."},
    {57352, "USB  initialization failed."},
    {57353, "Can not found file infomation from USB (Folder %s, Message %3.3d)"},
    {57354, "Can not write to USB (%8.8X)"},
    {57355, "Can not update USB system area."},
    {57356, "Out of message."},
    {57358, "Can not read from USB (%8.8X)"},
    {57359, "Can not make file infomation to USB (Folder %s, Free Memory %dK)"},
    {57360, "This file is can not save(Type mismatch) : %s"},
    {60001, "Can not create file : %s"},
    {60002, "Can not write file : %s"},
    {60003, "Can not read file : %s"},
    {60010, "trc.dll not found."},
    {60011, "Only PCM 7.2Khz 16Bit Mono\n\nError "},
    {60012, "ACM Error"},
    {60013, "Audio Codec access error."},
    {60014, "%s decodes to more sound than a WAVE file can hold (4 GB)"},
    {60015, "Can not write a temporary file for %s (%s)"},
    {60016, "trc.dll gave a frame of the wrong length; the encoding stops."},
    {60017, "Can not convert a file into itself : %s"},
    {60018, "WAVE Convert"},
    {60020, "Card image %s is smaller than 4 MB."},
    {60021, "Card image %s: address %u is beyond the card."},
    {60022, "Card image %s: a buffer of %zu bytes cannot hold a block."},
    {60023, "Card image %s: cannot open (%s)."},
    {60024, "Card image %s: cannot open for writing (%s)."},
    {60025, "Card image %s: cannot read (%s)."},
    {60026, "Card image %s: cannot write (%s)."},
    {60030, "All"},
    {60031, "mxconv.dll not found."},
    {60032, "Test Error."},
    // The card access library's last-error codes 0-13.
    {60100, "No error."},
    {60101, "Device open fail.\nDevice driver is not set up properly or device is not attached."},
    {60102, "Device access fail.\nDevice driver is not set up properly or device is not attached."},
    {60103, "I/O timeout error.\nDevice is not attached."},
    {60104, "Timeout occurred when waiting MMC/SSFDC card response.\nThere is no MMC/SSFDC card."},
    {60105, "MMC R1, R2, R3 response has some error."},
    {60106, "Writing MMC/SSFDC has error."},
    {60107, "Timeout. when waiting busy off (during write, erase operation)"},
    {60108, "Timeout occurred when waiting data token (read operation)"},
    {60109, "CRC mismatch while read operation (read block, read CID/CSD)"},
    {60110, "Unknown flash memory card"},
    {60111, "Unknown error."},
    {60112, "Erase fail at SSFDC (bad block)"},
    {60113, "Write fail at SSFDC (bad block)"},
    // Reason lines of the audio compression manager's result codes 3, 5, 7,
    // 10, 11, 512, 513, 514, and of a conversion cut short.
    {60140, "The driver is not enabled.\n"},
    {60141, "The specified handle is invalid.\n"},
    {60142, "The system is unable to allocate resources.\n"},
    {60143, "At least one flag is invalid.\n"},
    {60144, "At least one parameter is invalid.\n"},
    {60145, "The requested operation cannot be performed.\n"},
    {60146, "The stream header specified in pash is currently in use and cannot be unprepared.\n"},
    {60147, "The stream header specified in pash is currently not prepared by the acmStreamPrepareHeader function.\n"},
    {60148, "The conversion stopped before the end of the sound.\n"},
};

constexpr bool Sorted() {
    for (std::size_t i = 1; i < std::size(kTable); ++i)
        if (kTable[i - 1].id >= kTable[i].id) return false;
    return true;
}
static_assert(Sorted(), "the text table must be sorted by number");

std::atomic<TextTranslator> translator{nullptr};

// The conversions of a printf format in order, each from its '%' to its
// conversion letter; "%%" is no conversion.
std::vector<std::string_view> Conversions(std::string_view format) {
    std::vector<std::string_view> found;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        std::size_t end = i + 1;
        while (end < format.size() && std::string_view("-+ #0123456789.*hlLqjzt").find(format[end]) != std::string_view::npos)
            ++end;
        if (end >= format.size()) {
            found.push_back(format.substr(i));  // a dangling '%' counts, so it never matches a sound text
            break;
        }
        if (format[end] != '%' || end != i + 1) found.push_back(format.substr(i, end - i + 1));
        i = end;
    }
    return found;
}

}  // namespace

std::string_view EnglishText(TextId id) {
    const int n = static_cast<int>(id);
    const auto it = std::lower_bound(std::begin(kTable), std::end(kTable), n,
                                     [](const Entry& e, int value) { return e.id < value; });
    return it != std::end(kTable) && it->id == n ? it->english : std::string_view();
}

void SetTextTranslator(TextTranslator hook) { translator.store(hook); }

std::string Text(TextId id) {
    const std::string_view english = EnglishText(id);
    if (const TextTranslator hook = translator.load()) {
        std::string translated = hook(id, english);
        if (!translated.empty()) return translated;
    }
    return std::string(english);
}

bool SameConversions(std::string_view a, std::string_view b) { return Conversions(a) == Conversions(b); }

}  // namespace murmex
