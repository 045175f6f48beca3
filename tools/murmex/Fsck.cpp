// murmex CARD fsck [--repair]: checks the card's system area against its
// blocks and, when asked, repairs what can be repaired without touching a
// message that reads back. Exit status as the fsck family has it: 0 clean,
// 1 problems found (or found and all repaired), 4 problems left, 8 the card
// could not be reached.
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "CardCheck.h"
#include "CardRepair.h"
#include "CCardDevice.h"
#include "ProgramDirectory.h"
#include "RecoveryScan.h"
#include "TerminalFrontEnd.h"
#include "Commands.h"
#include "VariantTable.h"

namespace murmex::cli {
namespace {

constexpr int kClean = 0;
constexpr int kProblemsFound = 1;
constexpr int kUsageError = 2;
constexpr int kProblemsLeft = 4;
constexpr int kNotReached = 8;

using nlohmann::json;

json FindingJson(const CMessageStore& store, const Finding& f) {
    json j = {{"kind", FindingKindName(f.kind)},
              {"text", f.text},
              {"blocks", f.blocks},
              {"repair", RepairActionName(f.repair)}};
    if (f.slot) {
        j["folder"] = store.GetFolderName(f.slot->folder);
        j["slot"] = f.slot->slot + 1;
        j["file"] = f.slot->fileName;
    }
    return j;
}

json ReportJson(const CMessageStore& store, const CheckReport& r) {
    json findings = json::array();
    for (const Finding& f : r.findings) findings.push_back(FindingJson(store, f));
    return {{"variant", r.variantCode ? json(VariantCodeText(r.variantCode)) : json(nullptr)},
            {"mounted", r.mounted},
            {"blocks", r.blockCount},
            {"blockSize", r.blockSize},
            {"messages", r.messages},
            {"freeBlocks", r.freeBlocks},
            {"clean", r.Clean()},
            {"problems", r.findings.size()},
            {"repairable", r.Repairable()},
            {"findings", findings}};
}

void PrintReport(const CheckReport& r) {
    if (r.mounted)
        std::cout << "card " << VariantCodeText(r.variantCode) << ": " << r.blockCount << " blocks of " << r.blockSize
                  << " bytes, " << r.messages << " messages, " << r.freeBlocks << " free blocks\n";
    for (const Finding& f : r.findings) {
        std::cout << "  " << FindingKindName(f.kind) << ": " << f.text;
        if (f.repair != RepairAction::None) std::cout << " [repair: " << RepairActionName(f.repair) << "]";
        std::cout << "\n";
    }
    if (r.Clean())
        std::cout << "clean\n";
    else
        std::cout << r.findings.size() << " problem(s), " << r.Repairable() << " of them repairable\n";
}

// The card for the check. A card that does not mount is still checked, so
// the device is connected here and kept, where a session lets go of a card
// it cannot mount.
class CheckedDevice {
public:
    ~CheckedDevice() { device.Close(); }
    bool Connect(const Options& o, TerminalFrontEnd& frontEnd) {
        device.SetCardImageMode(o.image.has_value());
        if (o.image) return device.ConnectImage(*o.image) != 0;
        return device.Connect(platform::ProgramDirectory(), frontEnd) != 0;
    }
    CCardDevice device;
};

bool Agreed(const Options& o, TerminalFrontEnd& frontEnd, const CheckReport& r) {
    if (!o.answer && ::isatty(STDIN_FILENO) == 0) {
        frontEnd.Error("--repair changes the card: answer on a terminal, or give --yes");
        return false;
    }
    const std::string backup = o.bridge ? " (after a copy of the whole card in " + o.outputDir + ")" : "";
    return frontEnd.AskYesNo("Repair " + std::to_string(r.Repairable()) + " of " + std::to_string(r.findings.size()) +
                             " problem(s) on the card" + backup + "?");
}

// Whether the device hands out the card's first block at all: a failing
// read is the device's trouble, whatever the block holds.
bool ReadsFirstBlock(BlockDevice& device) {
    std::vector<std::uint8_t> block(device.GetBlockBytes());
    return device.ReadBlock(0, block) != 0;
}

// The size of the card: its variant's, or on a card that does not mount
// (whose one repair is putting a recovery copy back) the copy's variant's.
// 0 when neither is known.
std::uint64_t CardBytes(const CMessageStore& store, BlockDevice& device) {
    if (const VariantDescriptor* v = store.GetVariant()) return v->ImageBytes();
    const CopyScan scan = ScanForRecoveryCopies(device);
    const VariantDescriptor* v = scan.valid ? FindVariant(scan.valid->copy.header.variantCode) : nullptr;
    return v ? v->ImageBytes() : 0;
}

// A new file in `folder` for the copy; its path, or nothing.
std::optional<std::string> NewBackupFile(const std::string& folder, int& fd) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    for (int n = 1; n < 100; ++n) {
        const std::string path = folder + "/murmex-backup-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".tmf";
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return path;
        if (errno != EEXIST) break;
    }
    return std::nullopt;
}

// Copies every block of the card into a new card image; the path, or an
// error text in `error`.
std::optional<std::string> BackUpCard(BlockDevice& device, std::uint64_t cardBytes, const std::string& folder,
                                      std::string& error) {
    if (cardBytes == 0) {
        error = "the size of the card is not known, so it cannot be backed up";
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    int fd = -1;
    const auto path = NewBackupFile(folder, fd);
    if (!path) {
        error = "cannot create a backup file in " + folder;
        return std::nullopt;
    }
    std::vector<std::uint8_t> block(device.GetBlockBytes());
    const std::uint64_t blocks = cardBytes / device.GetBlockBytes();
    for (std::uint32_t b = 0; b < blocks && error.empty(); ++b) {
        if (!device.ReadBlock(b * device.GetBlockBytes(), block))
            error = "reading block " + std::to_string(b) + " for the backup failed: " + device.GetErrorText();
        else if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            error = "writing the backup " + *path + " failed";
    }
    if (::close(fd) != 0 && error.empty()) error = "writing the backup " + *path + " failed";
    if (!error.empty()) {
        ::unlink(path->c_str());
        return std::nullopt;
    }
    return path;
}

}  // namespace

int RunFsck(const Options& o) {
    if (o.image.has_value() == o.bridge) {
        std::cerr << "murmex: fsck needs either --image FILE or --bridge\n" << kUsageText;
        return kUsageError;
    }
    const auto names = NameCodec(o);
    if (!names) return kUsageError;
    TerminalFrontEnd frontEnd(o.answer, o.twoModes);
    CheckedDevice card;
    if (!card.Connect(o, frontEnd)) {
        frontEnd.Error(o.image ? card.device.GetErrorText() : "the card in the bridge cannot be reached");
        return kNotReached;
    }
    CCardDevice& device = card.device;
    CMessageStore store;
    CheckReport found;
    try {
        found = MountAndCheck(store, device, frontEnd, *names);
    } catch (const Unanswered& u) {
        frontEnd.Error(u.question);
        return kUsageError;
    }
    // A card that does not mount may be no card at all: that is not a
    // finding about the card but a card that cannot be reached.
    if (!found.mounted && (!device.CardAnswers() || !ReadsFirstBlock(device))) {
        frontEnd.Error(device.GetErrorText());
        return kNotReached;
    }
    json out = ReportJson(store, found);
    const auto finish = [&](int status) {
        if (o.json) std::cout << out.dump(2) << "\n";
        return status;
    };
    if (!o.json) PrintReport(found);
    if (!o.repair || found.Clean()) return finish(found.Clean() ? kClean : kProblemsFound);
    if (found.Repairable() == 0) {
        frontEnd.Error("nothing on this card can be repaired without guessing");
        return finish(kProblemsLeft);
    }
    if (!Agreed(o, frontEnd, found)) return finish(kProblemsLeft);

    std::optional<std::string> backup;
    if (o.bridge) {
        std::string error;
        backup = BackUpCard(device, CardBytes(store, device), o.outputDir, error);
        if (!backup) {
            // The card was reached; only the repair did not happen.
            frontEnd.Error(error + "; the card is left as it was");
            return finish(kProblemsFound);
        }
        std::cerr << "murmex: the card before the repair is in " << *backup << "\n";
    }
    const RepairOutcome outcome = RepairCard(store, device, found);
    for (const std::string& failure : outcome.failures) frontEnd.Error(failure);
    CMessageStore after;
    // The SP/LP answer the first mount was given, for the mount after the repair.
    PresetTwoModeAnswer answer(store.GetVariantCode() != 0xFF000005);
    const CheckReport left = MountAndCheck(after, device, answer, *names);
    out["repair"] = {{"backup", backup ? json(*backup) : json(nullptr)},
                     {"repaired", outcome.repaired},
                     {"failures", outcome.failures},
                     {"after", ReportJson(after, left)}};
    if (!o.json) {
        std::cout << "repaired " << outcome.repaired << " problem(s); the card now:\n";
        PrintReport(left);
    }
    return finish(left.Clean() && outcome.failures.empty() ? kProblemsFound : kProblemsLeft);
}

}  // namespace murmex::cli
