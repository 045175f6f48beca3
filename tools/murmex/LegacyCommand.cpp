// murmex legacy: the older recorders through the legacy library. info and
// dump are its own; ls and get are the card verbs on the mounted recorder.
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "Interrupts.h"
#include "LegacySession.h"
#include "StagedFile.h"
#include "TerminalFrontEnd.h"

namespace murmex::cli {
namespace {

// Runs the legacy subcommands against an older recorder. RunLegacy takes the first operand as the
// subcommand, checks the link options and dispatches. info and dump open their own LegacySession
// without mounting and read through the library's exports. ls and get go to the ordinary card
// verbs with the legacy flag set. Dump reads the whole recorder in 16384-byte blocks, page by
// page, into a staged file that is committed only after the last block. Exit statuses are shared
// with the other verbs, plus 130 for an interrupted dump.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;
constexpr int kCancelled = 130;
// The whole recorder is 1024 blocks of 16384 bytes (16 MiB), which Dump reads from address 0
// upward.
constexpr std::uint32_t kRecorderBytes = 1024 * 16384;
constexpr std::uint32_t kPageBytes = 512;

// Shows the session's port in unpadded hex, for example 0x10 for a port value of 16.
std::string PortText(const LegacySession& s) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(s.Port()));
    return text;
}

int Info(const Options& o) {
    LegacySession session(o.legacyLink, false);
    if (!session.Connected()) {
        std::cerr << "murmex: " << session.Error() << "\n";
        return kFailed;
    }
    const VexPages& vex = session.Vex();
    // A USB link has no port, so the port is null in JSON and the text names the bridge instead.
    const bool usb = std::string(session.LinkName()) == "usb";
    const std::uint32_t used = vex.usedSize(0);
    if (o.json) {
        nlohmann::ordered_json j;
        j["link"] = session.LinkName();
        j["port"] = usb ? nlohmann::ordered_json() : nlohmann::ordered_json(PortText(session));
        j["used_bytes"] = used;
        nlohmann::ordered_json folders = nlohmann::ordered_json::object();
        // Folders are lettered from A, one key per folder, and each key holds that folder's
        // message count.
        for (std::uint32_t f = 0; f < LegacySession::kFolders; ++f)
            folders[std::string(1, static_cast<char>('A' + f))] = vex.messages(f);
        j["folders"] = folders;
        j["cache"] = session.CacheDir();
        std::cout << j.dump(2) << "\n";
        return kOk;
    }
    std::cout << "Link: " << (usb ? "USB card bridge" : "parallel port " + PortText(session)) << " ("
              << session.LinkName() << ")\n"
              << "Used: " << used << " bytes\n"
              << "Folders:";
    for (std::uint32_t f = 0; f < LegacySession::kFolders; ++f)
        std::cout << " " << static_cast<char>('A' + f) << " " << vex.messages(f);
    std::cout << "\nCache: " << session.CacheDir() << "\n";
    return kOk;
}

// Every page of the recorder, each compared with the cache, into FILE; the
// file is in place only when whole.
int Dump(const Options& o) {
    if (o.operands.size() != 1) {
        std::cerr << "murmex: legacy dump needs FILE\n" << kUsageText;
        return kUsageError;
    }
    LegacySession session(o.legacyLink, false);
    if (!session.Connected()) {
        std::cerr << "murmex: " << session.Error() << "\n";
        return kFailed;
    }
    TerminalFrontEnd terminal(o.answer, o.twoModes);
    const std::string& target = o.operands[0];
    StagedFile out;
    if (!out.Open(target)) {
        terminal.Error("Can not create file : " + target);
        return kFailed;
    }
    std::atomic<int> cancel{0};
    InterruptCancelsJob interrupts(cancel);
    // Holds one card block at a time; the inner loop fills it with 32 pages of 512 bytes.
    std::vector<std::uint8_t> block(16384);
    terminal.SetCaption("dump");
    for (std::uint32_t at = 0; at < kRecorderBytes; at += block.size()) {
        // The cancel flag is checked once per block, so after an interrupt at most the current
        // block's pages are still fetched.
        if (cancel) return kCancelled;
        for (std::uint32_t p = 0; p < block.size(); p += kPageBytes)
            if (!vex_page_ok(session.Vex().compPage(block.data() + p, at + p))) {
                terminal.Error("the recorder did not give the page at " + std::to_string(at + p));
                out.Discard();
                return kFailed;
            }
        if (std::fwrite(block.data(), 1, block.size(), out.File()) != block.size()) {
            terminal.Error("Can not write file : " + target);
            return kFailed;
        }
        // Progress counts blocks: out of 1024, the first pass reports 1 and the last reports 1024.
        terminal.ShowProgress(0, kRecorderBytes / block.size(), at / static_cast<std::uint32_t>(block.size()) + 1);
    }
    terminal.EndJob(0);
    if (!out.Commit()) {
        terminal.Error("Can not write file : " + target);
        return kFailed;
    }
    return kOk;
}

}  // namespace

int RunLegacy(const Options& given) {
    if (given.operands.empty()) {
        std::cerr << "murmex: legacy needs a command: info, ls, get or dump\n" << kUsageText;
        return kUsageError;
    }
    // Works on a copy so the subcommand can be shifted off the operands: "legacy get X" becomes
    // verb get with operand X. The legacy flag is set for the verbs it forwards to.
    Options o = given;
    o.verb = o.operands.front();
    o.operands.erase(o.operands.begin());
    o.legacy = true;
    const LegacyLink& link = o.legacyLink;
    // The USB bridge takes neither a port nor --direct, and a port must be 0 to 3. --direct
    // without --port is accepted, and FindRecorder then uses port 0.
    if ((link.usb && (link.port || link.direct)) || (link.port && (*link.port < 0 || *link.port > 3))) {
        std::cerr << "murmex: legacy takes --port 0|1|2|3 [--direct] or --usb\n" << kUsageText;
        return kUsageError;
    }
    // ls and get are the general card verbs; info and dump are the functions above.
    const std::map<std::string, int (*)(const Options&)> verbs = {
        {"info", Info}, {"ls", RunList}, {"get", RunGet}, {"dump", Dump}};
    const auto verb = verbs.find(o.verb);
    if (verb == verbs.end()) {
        std::cerr << "murmex: legacy has no command " << o.verb << "\n" << kUsageText;
        return kUsageError;
    }
    return verb->second(o);
}

}  // namespace murmex::cli
