// The older recorder reached through the legacy library "vexdll.dll", loaded
// by name and used only through its exports: the link chosen (the parallel
// port through the port driver or directly, or the card in the USB card
// bridge), the page cache opened and checked message by message, and the
// recorder's card mounted read-only as the marker format of variant 05, so
// that listing and getting are the same code as on a card.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "BlockDevice.h"
#include "CRecorder.h"
#include "CliOptions.h"
#include "Module.h"
#include "vexdll.h"

namespace murmex::cli {

// The library's entry points this program calls.
struct VexPages {
    decltype(&::init_LPT_NT) initLptNt = nullptr;
    decltype(&::init_LPT_9x) initLpt9x = nullptr;
    decltype(&::init_USB) initUsb = nullptr;
    decltype(&::ram_file_make) ramFileMake = nullptr;
    decltype(&::init_VR) initVr = nullptr;
    decltype(&::close_VR) closeVr = nullptr;
    decltype(&::Read_Page) readPage = nullptr;
    decltype(&::Comp_Page) compPage = nullptr;
    decltype(&::Get_VR_Messages) messages = nullptr;
    decltype(&::Get_VR_USize) usedSize = nullptr;
    decltype(&::Get_VR_Message_Info) messageInfo = nullptr;
    decltype(&::Write_ChkPage) writeBits = nullptr;
};

// The recorder's pages as a read-only card: a block is its 32 pages through
// the cache.
class RecorderPages : public BlockDevice {
public:
    explicit RecorderPages(const VexPages& vex) : vex_(vex) {}
    int ReadBlock(std::uint32_t address, std::span<std::uint8_t> buffer) override;
    int WriteBlock(std::uint32_t, std::span<const std::uint8_t>) override;
    int EraseBlock(std::uint32_t) override;
    int SetCardSize(int megabytes) override { return megabytes == 16; }
    std::uint32_t GetBlockBytes() const override { return 16384; }
    std::string GetErrorText() override { return error_; }

private:
    const VexPages& vex_;
    std::string error_;
};

class LegacySession {
public:
    static constexpr std::uint32_t kFolders = 4;

    // Loads the library, finds the recorder, opens the cache; with mount,
    // also mounts the card. On failure Error() says why.
    LegacySession(const LegacyLink& link, bool mount);
    // Saves the cache's bits and closes the recorder.
    ~LegacySession();
    LegacySession(const LegacySession&) = delete;
    LegacySession& operator=(const LegacySession&) = delete;

    bool Connected() const { return connected_; }
    const std::string& Error() const { return error_; }

    const VexPages& Vex() const { return vex_; }
    BlockDevice& Device() { return pages_; }
    CRecorder& Recorder() { return recorder_; }
    const std::string& CacheDir() const { return cacheDir_; }
    const char* LinkName() const;
    int Port() const { return port_; }

private:
    bool Bind();
    bool FindRecorder(const LegacyLink& link);
    bool OpenCache(const LegacyLink& link);
    bool CheckMessages();
    bool Mount();

    platform::Module library_;
    VexPages vex_;
    RecorderPages pages_{vex_};
    CRecorder recorder_;
    std::string cacheDir_;
    char mode_ = 'N';
    int port_ = 0;
    bool linkOpen_ = false;
    bool cacheOpen_ = false;
    bool connected_ = false;
    std::string error_;
};

// The cache folder when none is given: $XDG_CACHE_HOME/murmex/legacy (or ~/.cache/...).
std::string DefaultLegacyCacheDir();

}  // namespace murmex::cli
