/*
 * Carries out the card verbs info, ls, get, put and rm, plus format. Each card verb builds a Card,
 * whose Open connects either a legacy session or a CardSession on an image or the bridge and turns
 * any failure into an exit status. ls and info print straight from the recorder. get, put and rm
 * resolve their operands to item numbers through Select where needed and hand them to a download,
 * upload or delete job, which RunJob runs on a worker thread that Ctrl+C can cancel. format needs
 * no session: it creates and sizes the image file itself, attaches a CCardDevice in image mode and
 * lays out the card with FormatCard.
 */
#include "Commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "CardFormatter.h"
#include "CardSession.h"
#include "DeleteJob.h"
#include "DownloadJob.h"
#include "Listing.h"
#include "PcFile.h"
#include "SpeechWavConverter.h"
#include "TerminalConvertView.h"
#include "UploadJob.h"
#include "Interrupts.h"
#include "LegacySession.h"
#include "VariantTable.h"

namespace murmex::cli {

namespace {

// These match the usage text: 0 success, 1 a job reported an error, 2 usage error. RunJob adds 130
// for a cancelled job.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Runs a job on a worker thread, as the manager does, with Ctrl+C wired to
// its cancel flag.
template <class Job>
int RunJob(CRecorder& recorder, Job& job) {
    // Cleared before each run, so a cancel left over from an earlier job on this recorder cannot
    // stop the new one at once.
    recorder.CancelFlag() = 0;
    InterruptCancelsJob interrupts(recorder.CancelFlag());
    JobOutcome outcome;
    // The calling thread joins at once, so nothing else runs meanwhile. outcome is written only by
    // the worker and read only after join.
    std::thread worker([&] { outcome = job.Run(); });
    worker.join();
    // Errors take precedence over cancellation: a job that both failed and was cancelled exits 1,
    // not 130.
    if (outcome.errors) return kFailed;
    return outcome.cancelled ? 130 : kOk;
}

enum class Access { Read, Change };

// Everything a verb on a card needs; Open() reports and gives the exit status.
// A card mounted read-only says why on every verb, and refuses the verbs
// that would change it before they begin.
struct Card {
    explicit Card(const Options& o) : frontEnd(o.answer, o.twoModes) {}
    int Open(const Options& o, Access access = Access::Read) {
        // A legacy card skips the --image/--bridge check and the read-only test below; once
        // connected, it is ready.
        if (o.legacy) {
            legacy = std::make_unique<LegacySession>(o.legacyLink, true);
            if (legacy->Connected()) return kOk;
            frontEnd.Error(legacy->Error());
            return kFailed;
        }
        // Exactly one of --image and --bridge must be given; both or neither is a usage error.
        if (o.image.has_value() == o.bridge) {
            std::cerr << "murmex: " << o.verb << " needs either --image FILE or --bridge\n" << kUsageText;
            return kUsageError;
        }
        try {
            session = std::make_unique<CardSession>(o.image, frontEnd);
        } catch (const Unanswered& u) {
            frontEnd.Error(u.question);
            return kUsageError;
        }
        if (!session->Connected()) {
            frontEnd.Error(session->Error());
            return kFailed;
        }
        const CMessageStore& store = session->Recorder().Store();
        if (store.IsReadOnly()) frontEnd.Error(store.ReadOnlyReason());
        return store.IsReadOnly() && access == Access::Change ? kFailed : kOk;
    }
    // Valid only after Open returned kOk, since Open is what creates legacy or session.
    CRecorder& Recorder() { return legacy ? legacy->Recorder() : session->Recorder(); }
    // The legacy path has its own device; the session's CCardDevice is cast up to BlockDevice so
    // both give the same type.
    BlockDevice& Device() { return legacy ? legacy->Device() : static_cast<BlockDevice&>(session->Device()); }

    TerminalFrontEnd frontEnd;
    std::unique_ptr<CardSession> session;
    std::unique_ptr<LegacySession> legacy;
};

// Prints each unreadable text; any one of them makes the status 1.
int ReportUnreadable(TerminalFrontEnd& frontEnd, const Listed& listed) {
    for (const auto& text : listed.unreadable) frontEnd.Error(text);
    return listed.unreadable.empty() ? kOk : kFailed;
}

// The selection a MSG list names, in list order; every message when empty.
// The texts of messages that could not be described go to `unreadable`.
std::optional<std::vector<std::uint32_t>> Select(Card& card, const std::vector<std::string>& operands,
                                                 const StoredNameCodec& names,
                                                 std::vector<std::string>* unreadable = nullptr) {
    // The whole card is listed, with no folder filter, so an operand can name a message in any
    // folder.
    const Listed listed = ListMessages(card.Recorder(), std::nullopt, names);
    if (unreadable) *unreadable = listed.unreadable;
    std::vector<std::uint32_t> items;
    if (operands.empty()) {
        // With no operands the function returns here, before the sort below, so the order stays
        // the listing's.
        for (const auto& m : listed.messages) items.push_back(ItemData(m.folder, m.slot));
        return items;
    }
    for (const auto& operand : operands) {
        const Resolved r = ResolveMessage(card.Recorder(), listed.messages, operand);
        // The first operand that does not resolve stops the whole selection: nothing is selected
        // and the caller exits with a usage error.
        if (!r.item) {
            card.frontEnd.Error(r.error);
            return std::nullopt;
        }
        // Operands that resolve to the same item, such as one message named twice, add it only
        // once.
        if (std::find(items.begin(), items.end(), *r.item) == items.end()) items.push_back(*r.item);
    }
    // The list visits its selection in index order: folder, then slot.
    std::sort(items.begin(), items.end());
    return items;
}

}  // namespace

// info opens read-only and prints the recorder summary, as JSON when --json is given.
int RunInfo(const Options& o) {
    Card card(o);
    if (int status = card.Open(o)) return status;
    std::cout << InfoText(card.Recorder(), o.json);
    return kOk;
}

int RunList(const Options& o) {
    // The codec is checked before the card is opened, so a bad --name-encoding fails without
    // touching the card.
    const auto names = NameCodec(o);
    if (!names) return kUsageError;
    Card card(o);
    if (int status = card.Open(o)) return status;
    std::optional<std::uint32_t> folder;
    if (o.folder) {
        // An unknown folder name is a usage error. Without --folder, folder stays nullopt and
        // every folder is listed.
        folder = FindFolder(card.Recorder(), *o.folder);
        if (!folder) {
            card.frontEnd.Error("no folder named " + *o.folder);
            return kUsageError;
        }
    }
    const Listed listed = ListMessages(card.Recorder(), folder, *names);
    // The listing goes to stdout even when some messages were unreadable; their texts go to the
    // front end and make the status 1.
    std::cout << (o.json ? ListingJson(card.Recorder(), listed.messages) : TableText(card.Recorder(), listed.messages));
    return ReportUnreadable(card.frontEnd, listed);
}

int RunGet(const Options& o) {
    const auto names = NameCodec(o);
    if (!names) return kUsageError;
    Card card(o);
    if (int status = card.Open(o)) return status;
    std::vector<std::string> unreadable;
    // Unlike rm, get collects the unreadable texts so it can report them itself after a selection
    // that succeeded.
    const auto selection = Select(card, o.operands, *names, &unreadable);
    if (!selection) return kUsageError;
    // A message that cannot even be described is not got: said, and the
    // run fails, after the others are got.
    for (const auto& text : unreadable) card.frontEnd.Error(text);
    // A creation error is swallowed by ec. Only whether the path ends up a directory decides, so
    // an existing folder passes as well as one just made.
    std::error_code ec;
    std::filesystem::create_directories(o.outputDir, ec);
    if (!std::filesystem::is_directory(o.outputDir)) {
        card.frontEnd.Error("cannot use " + o.outputDir + " as the output folder");
        return kFailed;
    }
    std::string folder = o.outputDir;
    // The job is given the folder with a trailing slash; the default '.' becomes './'.
    if (folder.back() != '/') folder += '/';
    DownloadJob job(card.Recorder(), card.Device(), card.frontEnd, *selection, folder);
    job.SetNameCodec(*names);
    const int status = RunJob(card.Recorder(), job);
    // A job that succeeded still exits 1 when some message could not be described. A job's own
    // failure or cancel status is passed on unchanged.
    return status == kOk && !unreadable.empty() ? kFailed : status;
}

int RunPut(const Options& o) {
    if (o.operands.empty()) {
        std::cerr << "murmex: put needs at least one FILE\n" << kUsageText;
        return kUsageError;
    }
    // Every FILE is checked before the card is opened, so one bad path means nothing is put at
    // all.
    for (const auto& path : o.operands)
        if (!IsRegularFile(path)) {
            std::cerr << "murmex: not a file: " << path << "\n";
            return kUsageError;
        }
    const auto names = NameCodec(o);
    if (!names) return kUsageError;
    Card card(o);
    if (int status = card.Open(o, Access::Change)) return status;
    // kAllFolders unless --folder names a folder; 'All' and 'all' are treated the same as no
    // --folder.
    std::uint32_t folderSelection = UploadJob::kAllFolders;
    if (o.folder && *o.folder != "All" && *o.folder != "all") {
        const auto folder = FindFolder(card.Recorder(), *o.folder);
        if (!folder) {
            card.frontEnd.Error("no folder named " + *o.folder);
            return kUsageError;
        }
        // The job takes the folder index plus one, so index 0 is passed as 1.
        folderSelection = *folder + 1;
    }
    // On the cards that keep their voice as speech-format WAV, any other WAV
    // is converted first, its progress on the terminal.
    TerminalConvertFrontEnd conversion(card.frontEnd);
    SpeechWavConverter converter(conversion);
    // put and rm take the device from card.session directly rather than from Device(), so these
    // paths need a CardSession, not a legacy session.
    UploadJob job(card.Recorder(), card.session->Device(), card.frontEnd, o.operands, folderSelection, &converter);
    job.SetNameCodec(*names);
    return RunJob(card.Recorder(), job);
}

int RunRemove(const Options& o) {
    if (o.operands.empty()) {
        std::cerr << "murmex: rm needs at least one MSG\n" << kUsageText;
        return kUsageError;
    }
    const auto names = NameCodec(o);
    if (!names) return kUsageError;
    Card card(o);
    if (int status = card.Open(o, Access::Change)) return status;
    const auto selection = Select(card, o.operands, *names);
    if (!selection) return kUsageError;
    DeleteJob job(card.Recorder(), card.session->Device(), card.frontEnd, *selection);
    job.SetNameCodec(*names);
    return RunJob(card.Recorder(), job);
}

int RunFormat(const Options& o) {
    // format takes exactly one FILE and a --variant, and needs neither --image nor --bridge.
    if (o.operands.size() != 1 || !o.variant) {
        std::cerr << "murmex: format needs FILE and --variant 0xFF0000XY\n" << kUsageText;
        return kUsageError;
    }
    // An unknown code prints every known variant code to choose from.
    const auto code = ParseVariantCode(*o.variant);
    if (!code) {
        std::cerr << "murmex: unknown variant " << *o.variant << "; one of:";
        for (const auto& v : AllVariants()) std::cerr << " " << VariantCodeText(v.code);
        std::cerr << "\n";
        return kUsageError;
    }
    const VariantDescriptor& variant = *FindVariant(*code);
    FormatOptions options;
    options.withoutMarker = o.unmarked;
    // --unmarked is only accepted with a variant whose IsDvr is false.
    if (o.unmarked && variant.IsDvr()) {
        std::cerr << "murmex: --unmarked is for the marker-format variants only\n";
        return kUsageError;
    }
    if (o.badBlocks) {
        std::stringstream list(*o.badBlocks);
        // The list is split on commas, and each item is read with base 0 like --rate, so '7,0x20'
        // gives blocks 7 and 32. An empty item such as in '7,,8', trailing characters, or a value
        // above 0xFFFE is refused.
        for (std::string item; std::getline(list, item, ',');) {
            char* end = nullptr;
            const unsigned long block = std::strtoul(item.c_str(), &end, 0);
            if (item.empty() || *end != '\0' || block > 0xFFFE) {
                std::cerr << "murmex: bad block '" << item << "' is not a block number\n";
                return kUsageError;
            }
            options.badBlocks.push_back(static_cast<std::uint16_t>(block));
        }
    }
    const std::string& path = o.operands[0];
    // Without --force, O_EXCL makes an existing file an error; with --force, O_TRUNC empties it
    // before it is sized.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (o.force ? O_TRUNC : O_EXCL), 0644);
    if (fd < 0) {
        std::cerr << "murmex: cannot create " << path << (errno == EEXIST ? ": it exists (use --force to overwrite)" : "")
                  << "\n";
        return kFailed;
    }
    // ftruncate sets the file to exactly the variant's image size, zero-filled, before the device
    // attaches to it.
    const bool sized = ::ftruncate(fd, variant.ImageBytes()) == 0;
    ::close(fd);
    if (!sized) {
        std::cerr << "murmex: cannot size " << path << "\n";
        return kFailed;
    }
    CCardDevice device;
    device.SetCardImageMode(true);
    if (!device.ConnectImage(path)) {
        std::cerr << "murmex: " << device.GetErrorText() << "\n";
        return kFailed;
    }
    // On any formatting error the file is removed, and with --force that includes a file that was
    // there before. An error text containing 'bad block' exits 2; any other error exits 1.
    const std::string error = FormatCard(device, variant, options);
    if (!error.empty()) {
        std::cerr << "murmex: " << error << "\n";
        std::remove(path.c_str());
        return error.find("bad block") != std::string::npos ? kUsageError : kFailed;
    }
    return kOk;
}

}  // namespace murmex::cli
