// Copies the selected messages off the card into files in a PC folder,
// named after their slots, with the native header for voice messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "JobRun.h"
#include "StoredName.h"

namespace murmex {

class DownloadJob {
public:
    // selection: item data (folder × 65536 + slot) in list order;
    // pcFolder: the target folder, ending in '/'.
    DownloadJob(CRecorder& recorder, BlockDevice& device, JobFrontEnd& frontEnd, std::vector<std::uint32_t> selection,
                std::string pcFolder);
    // How stored names become PC file names; automatic unless set.
    void SetNameCodec(StoredNameCodec codec) { names_ = std::move(codec); }
    JobOutcome Run();

private:
    enum class Step { Next, Stop };
    Step DownloadOne(std::uint32_t folder, std::uint32_t slot, std::uint64_t& done);
    // Whether the message may replace the PC file at path (asked when it exists).
    bool MayReplace(const std::string& path, const MessageInfo& info);
    Step CopyMessage(const MessageInfo& info, MessageCursor& cursor, std::FILE* file, const std::string& path,
                     std::uint64_t& done);

    JobRun run_;
    std::vector<std::uint32_t> selection_;
    std::string pcFolder_;
    StoredNameCodec names_;
    std::optional<bool> replaceAll_;  // set by Yes to All / No to All
};

}  // namespace murmex
