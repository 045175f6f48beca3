/*
 * Turns the argument vector into Options in one left-to-right scan. Options that take a value
 * consume the next argument; the first bare word becomes the verb and later ones become operands.
 * Numbers, seconds and yes/no values are checked as they are read, and anything refused throws
 * UsageError with the text to show. NameCodec later turns --name-encoding into the codec that ls,
 * get, put and rm pass on. kUsageText is the help the commands print with their usage errors.
 */
#include "CliOptions.h"

#include <cstdlib>
#include <iostream>

namespace murmex::cli {

const char* const kUsageText =
    "usage: murmex CARD [--two-modes yes|no] info [--json]\n"
    "       murmex CARD ls [--folder NAME] [--json] [--name-encoding CP]\n"
    "       murmex CARD get [MSG ...] [-o DIR] [--yes|--no] [--name-encoding CP]\n"
    "       murmex CARD put FILE... [--folder NAME|All] [--name-encoding CP]\n"
    "       murmex CARD rm MSG... [--name-encoding CP]\n"
    "       murmex CARD fsck [--repair [--yes|--no] [-o DIR]] [--json] [--name-encoding CP]\n"
    "       murmex format FILE --variant 0xFF0000XY [--bad-blocks B,B,...] [--unmarked] [--force]\n"
    "       murmex convert IN... OUT [--lp] [--yes|--no]   # .wav -> .mxd encodes, .mxd -> .wav decodes\n"
    "       murmex convert-format IN.wav OUT.wav [--rate R] [--bits B] [--channels C] [--tag T]\n"
    "       murmex legacy [--port 0|1|2|3 [--direct] | --usb] [--cache DIR] info [--json]\n"
    "       murmex legacy [...] ls [--folder A|B|C|D] [--json] | get [MSG ...] [-o DIR] [--yes|--no] | dump FILE\n"
    "       murmex bridge list [--json]\n"
    "       murmex bridge info [ID|LOCATION] [--json]\n"
    "       murmex bridge watch [--for S] [--json]\n"
    "\n"
    "CARD is --image FILE (a card image) or --bridge (the card in the USB bridge).\n"
    "MSG is a listed file name (MsgA001.mxd, MsgA003-report.doc) or FOLDER:SLOT\n"
    "with the slot counted from 1 (A:1, Pic:12).\n"
    "bridge shows the USB card bridges (list), one in detail (info: the first\n"
    "without ID), or each arrival, removal and power change until Ctrl+C or for\n"
    "S seconds (watch).\n"
    "Names data messages keep are shown as UTF-8 when they are, else as code\n"
    "page 932, else 1252; --name-encoding CP (any iconv name, e.g. cp949) reads\n"
    "them in CP, and put stores names in CP.\n"
    "Exit status: 0 success, 1 a job reported an error, 2 usage error.\n"
    "fsck: 0 clean, 1 problems found (all repaired with --repair), 4 problems left, 8 card not reached.\n";

namespace {

// Only the exact lowercase words are taken; 'Yes', 'y' or '1' throws.
bool YesNo(const std::string& option, const std::string& value) {
    if (value == "yes") return true;
    if (value == "no") return false;
    throw UsageError{option + " takes yes or no, not '" + value + "'"};
}

// strtoul with base 0 takes decimal, 0x hex or leading-0 octal: '16' and '0x10' both give 16, and
// '010' gives 8. An empty value, trailing characters such as '16k', or anything above 0xFFFFFFFF
// throws.
std::uint32_t Number(const std::string& option, const std::string& value) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(value.c_str(), &end, 0);
    if (value.empty() || *end != '\0' || n > 0xFFFFFFFFul) throw UsageError{option + " takes a number, not '" + value + "'"};
    return static_cast<std::uint32_t>(n);
}

// The test is written as !(s > 0 && s <= 1e7) so that NaN, which fails every comparison, is
// refused. Zero, negatives and anything past 10,000,000 seconds are refused along with it.
double Seconds(const std::string& option, const std::string& value) {
    char* end = nullptr;
    const double s = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !(s > 0 && s <= 1e7)) throw UsageError{option + " takes seconds, not '" + value + "'"};
    return s;
}

}  // namespace

// Options are recognized anywhere on the line, before or after the verb. A lone '-' counts as a
// word, not an option, because the unknown-option test needs more than one character.
Options Parse(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value() moves i onto the option's argument, so the loop's ++i then goes to the argument
        // after it. An option that ends the line throws instead of reading past the end.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
            return args[++i];
        };
        // A repeated option overwrites the earlier one, so '--yes --no' leaves answer false and
        // the last --image wins.
        if (a == "--image") o.image = value();
        else if (a == "--bridge") o.bridge = true;
        else if (a == "--two-modes") o.twoModes = YesNo(a, value());
        else if (a == "--yes" || a == "-y") o.answer = true;
        else if (a == "--no" || a == "-n") o.answer = false;
        else if (a == "--json") o.json = true;
        else if (a == "--folder") o.folder = value();
        else if (a == "-o" || a == "--output") o.outputDir = value();
        else if (a == "--name-encoding") o.nameEncoding = value();
        else if (a == "--variant") o.variant = value();
        else if (a == "--bad-blocks") o.badBlocks = value();
        else if (a == "--unmarked") o.unmarked = true;
        else if (a == "--force") o.force = true;
        else if (a == "--repair") o.repair = true;
        else if (a == "--lp") o.lp = true;
        else if (a == "--rate") o.rate = Number(a, value());
        else if (a == "--bits") o.bits = Number(a, value());
        else if (a == "--channels") o.channels = Number(a, value());
        else if (a == "--tag") o.tag = Number(a, value());
        else if (a == "--for") o.forSeconds = Seconds(a, value());
        else if (a == "--port") o.legacyLink.port = static_cast<int>(Number(a, value()));
        else if (a == "--direct") o.legacyLink.direct = true;
        else if (a == "--usb") o.legacyLink.usb = true;
        else if (a == "--cache") o.legacyLink.cacheDir = value();
        else if (a == "-h" || a == "--help") o.help = true;
        else if (a == "--") {
            // After '--' every argument is a word, even one starting with '-'. The first fills the
            // verb if none was seen yet, and each later one is appended as an operand.
            for (++i; i < args.size(); ++i) (o.verb.empty() ? o.verb : o.operands.emplace_back()) = args[i];
        } else if (a.size() > 1 && a[0] == '-') throw UsageError{"unknown option " + a};
        else if (o.verb.empty()) o.verb = a;
        else o.operands.push_back(a);
    }
    return o;
}

// With no --name-encoding the default codec is used; otherwise ForEncoding decides. When it gives
// none, the reason is printed here, so callers only have to return the usage status.
std::optional<StoredNameCodec> NameCodec(const Options& o) {
    if (!o.nameEncoding) return StoredNameCodec();
    auto codec = StoredNameCodec::ForEncoding(*o.nameEncoding);
    if (!codec)
        std::cerr << "murmex: --name-encoding " << *o.nameEncoding
                  << " is no encoding names can be kept in (an iconv name that keeps ASCII, like cp932)\n";
    return codec;
}

}  // namespace murmex::cli
