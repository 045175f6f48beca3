// The command line of murmex: global options, the verb, its operands and flags.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "StoredName.h"

namespace murmex::cli {

// How murmex legacy reaches the recorder: --port N [--direct] | --usb, --cache DIR.
struct LegacyLink {
    std::optional<int> port;  // 0 every candidate, 1-3 that one
    bool direct = false;      // the registers directly instead of the port driver
    bool usb = false;         // the card in the USB card bridge
    std::optional<std::string> cacheDir;
};

struct Options {
    std::string verb;
    std::vector<std::string> operands;
    std::optional<std::string> image;
    bool bridge = false;              // the card in the USB bridge
    std::optional<bool> twoModes;     // --two-modes yes|no
    std::optional<bool> answer;       // --yes / --no
    bool json = false;
    std::optional<std::string> folder;
    std::string outputDir = ".";
    std::optional<std::string> nameEncoding;  // iconv name of the code page stored names are in
    std::optional<std::string> variant;
    std::optional<std::string> badBlocks;
    bool unmarked = false;
    bool force = false;
    bool repair = false;              // fsck --repair
    bool lp = false;
    bool help = false;
    LegacyLink legacyLink;
    bool legacy = false;              // the card is the older recorder through vexdll.dll
    std::optional<std::uint32_t> rate;
    std::optional<std::uint32_t> bits;
    std::optional<std::uint32_t> channels;
    std::optional<std::uint32_t> tag;
    std::optional<double> forSeconds; // bridge watch --for S
};

struct UsageError {
    std::string text;
};

// Throws UsageError on anything it cannot take.
Options Parse(const std::vector<std::string>& args);

// The code page of stored names the command line asks for; nullopt, once
// said why on stderr, when it is none names can be kept in.
std::optional<StoredNameCodec> NameCodec(const Options& o);

extern const char* const kUsageText;

}  // namespace murmex::cli
