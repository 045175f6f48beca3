/*
 * Binds the legacy library's exports by name, opens a link to the recorder, opens its page cache
 * and checks every message. With mount set, it then mounts the recorder's card read-only through
 * RecorderPages. The constructor runs these steps in that order and stops at the first failure,
 * leaving the reason in error_. The destructor undoes only the steps that were reached: it writes
 * the cache's check bits back and closes the link. RecorderPages turns a block address into 32
 * page reads and refuses every write and erase.
 */
#include "LegacySession.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "VariantDetector.h"

namespace murmex::cli {
namespace {

constexpr std::uint32_t kPageBytes = 512;
constexpr std::uint32_t kPagesPerBlock = 32;
constexpr int kUsbAnswer = 128;
constexpr std::uint32_t kCacheFileFailure = 8;
constexpr std::uint32_t kUsbFailure = 4096;
constexpr std::uint32_t kMessageFailure = 0x7FFFFFFF;
constexpr std::uint32_t kRecorderVariant = 0xFF000005;

// Looks up an export by name, typed from the member pointer. F is a function pointer type, so the
// library is asked for the function type it points to. A missing export leaves the member null and
// returns false.
template <class F>
bool Look(const platform::Module& library, const char* name, F& function) {
    function = library.Function<std::remove_pointer_t<F>>(name);
    return function != nullptr;
}

// Formats eight padded hex digits, for example 16384 as 0x00004000, for page addresses in error
// texts.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

int RecorderPages::ReadBlock(std::uint32_t address, std::span<std::uint8_t> buffer) {
    // A buffer shorter than one block is refused without setting an error text.
    if (buffer.size() < GetBlockBytes()) return 0;
    for (std::uint32_t p = 0; p < kPagesPerBlock; ++p) {
        // address is a byte address: the block at 16384 reads the pages at 16384, 16896 and so on
        // through 32256.
        const std::uint32_t page = address + p * kPageBytes;
        if (!vex_page_ok(vex_.readPage(buffer.data() + p * kPageBytes, page))) {
            error_ = "the recorder did not give the page at " + Hex(page);
            return 0;
        }
    }
    return 1;
}

int RecorderPages::WriteBlock(std::uint32_t, std::span<const std::uint8_t>) {
    error_ = "the recorder is only read here";
    return 0;
}

int RecorderPages::EraseBlock(std::uint32_t) {
    error_ = "the recorder is only read here";
    return 0;
}

std::string DefaultLegacyCacheDir() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_CACHE_HOME counts as unset; with neither variable set, the base is ./.cache.
    const std::filesystem::path base = cache && *cache ? cache : std::filesystem::path(home ? home : ".") / ".cache";
    return (base / "murmex" / "legacy").string();
}

LegacySession::LegacySession(const LegacyLink& link, bool mount) {
    // && short-circuits, so each step runs only after the previous one succeeded, and error_ holds
    // the reason for the first failure.
    connected_ = Bind() && FindRecorder(link) && OpenCache(link) && CheckMessages() && (!mount || Mount());
}

LegacySession::~LegacySession() {
    // Each step is undone only if it was reached, since the constructor may stop part way.
    if (cacheOpen_) vex_.writeBits(0, 1024);
    if (linkOpen_) vex_.closeVr();
}

const char* LegacySession::LinkName() const {
    switch (mode_) {
        case 'U': return "usb";
        case '9': return "direct";
        default: return "driver";
    }
}

bool LegacySession::Bind() {
    std::string why;
    library_ = platform::Module::Load("vexdll.dll", &why);
    if (!library_) {
        error_ = "cannot load vexdll.dll: " + why;
        return false;
    }
    // The chain stops at the first missing export and leaves the later members null. connected_ is
    // then false, and linkOpen_ and cacheOpen_ stay unset, so the destructor calls none of them.
    const bool all = Look(library_, "init_LPT_NT", vex_.initLptNt) && Look(library_, "init_LPT_9x", vex_.initLpt9x) &&
                     Look(library_, "init_USB", vex_.initUsb) && Look(library_, "ram_file_make", vex_.ramFileMake) &&
                     Look(library_, "init_VR", vex_.initVr) && Look(library_, "close_VR", vex_.closeVr) &&
                     Look(library_, "Read_Page", vex_.readPage) && Look(library_, "Comp_Page", vex_.compPage) &&
                     Look(library_, "Get_VR_Messages", vex_.messages) && Look(library_, "Get_VR_USize", vex_.usedSize) &&
                     Look(library_, "Get_VR_Message_Info", vex_.messageInfo) &&
                     Look(library_, "Write_ChkPage", vex_.writeBits);
    if (!all) error_ = "vexdll.dll lacks a function this program needs";
    return all;
}

bool LegacySession::FindRecorder(const LegacyLink& link) {
    if (link.usb) {
        mode_ = 'U';
        // Only the answer kUsbAnswer counts as a bridge found; port_ keeps whatever was returned.
        // linkOpen_ is set either way.
        port_ = vex_.initUsb(0);
        linkOpen_ = true;  // a half-made binding is undone by closing too
        if (port_ == kUsbAnswer) return true;
        error_ = "the card bridge cannot be reached";
        return false;
    }
    mode_ = link.direct ? '9' : 'N';
    // Chooses the port driver or direct access by --direct, with the port index defaulting to 0; a
    // zero result means nothing answered.
    port_ = (link.direct ? vex_.initLpt9x : vex_.initLptNt)(link.port.value_or(0));
    linkOpen_ = true;
    if (port_ != 0) return true;
    error_ = "no recorder answers on the parallel port";
    return false;
}

bool LegacySession::OpenCache(const LegacyLink& link) {
    namespace fs = std::filesystem;
    cacheDir_ = link.cacheDir.value_or(DefaultLegacyCacheDir());
    const std::string image = (fs::path(cacheDir_) / "recorder.img").string();
    const std::string check = (fs::path(cacheDir_) / "recorder.chk").string();
    std::error_code ec;
    fs::create_directories(cacheDir_, ec);
    // The cache files are made only when either one is missing, so an existing pair is reused; a
    // nonzero result from making them is a failure. Errors from creating the folder are ignored
    // here.
    if ((!fs::exists(image) || !fs::exists(check)) && vex_.ramFileMake(image.c_str(), check.c_str()) != 0) {
        error_ = "cannot make the cache in " + cacheDir_;
        return false;
    }
    const std::uint32_t opened = vex_.initVr(image.c_str(), check.c_str());
    // Only the two open failures leave the cache closed; a directory-page failure still counts as
    // open, so the destructor writes its bits.
    cacheOpen_ = opened != kCacheFileFailure && opened != kUsbFailure;
    if (opened == 0) return true;
    // Any other nonzero result is taken as 256 plus the failing directory page, so 259 is reported
    // as page 3.
    if (opened == kCacheFileFailure)
        error_ = "cannot open the cache in " + cacheDir_;
    else if (opened == kUsbFailure)
        error_ = "the card bridge cannot be reached";
    else
        error_ = "the recorder did not give page " + std::to_string(opened - 256) + " of its directory";
    return false;
}

// Each message's header page compared with the recorder's: a message that
// changed is fetched afresh when it is read.
bool LegacySession::CheckMessages() {
    // Asks for the header info of every slot in folders 0 to 3. The first slot that returns
    // kMessageFailure is named by folder letter and 1-based slot, for example B:4 for folder 1,
    // slot 3.
    for (std::uint32_t folder = 0; folder < kFolders; ++folder)
        for (std::uint32_t slot = 0, n = vex_.messages(folder); slot < n; ++slot)
            if (vex_.messageInfo(folder, slot) == kMessageFailure) {
                error_ = "the recorder did not give message " + std::string(1, static_cast<char>('A' + folder)) + ":" +
                         std::to_string(slot + 1);
                return false;
            }
    return true;
}

bool LegacySession::Mount() {
    // A card without its format marker is the older recorders': one record mode.
    PresetTwoModeAnswer oneMode(false);
    // Mounts with CopyRecovery::LeaveCard. When the pages gave no error text, a general text about
    // the directory is used instead.
    if (!recorder_.Store().Mount(pages_, oneMode, CopyRecovery::LeaveCard)) {
        const std::string why = pages_.GetErrorText();
        error_ = why.empty() ? "the recorder's directory cannot be read" : why;
        return false;
    }
    // A card that mounts as any variant other than kRecorderVariant is refused.
    if (recorder_.Store().GetVariantCode() != kRecorderVariant) {
        error_ = "the recorder's card is not in the older recorders' format";
        return false;
    }
    return true;
}

}  // namespace murmex::cli
