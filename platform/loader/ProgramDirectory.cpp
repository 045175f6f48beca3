/*
 * Finds where the running program and its modules sit, from MURMEX_PROGRAM_DIR, from the
 * /proc/self/exe link, or via dladdr from the file holding an address, keeping each path up to its
 * last '/'. ExecutableName drops a trailing ".exe" in any letter case, and ProgramPath joins the
 * two.
 */
#include "ProgramDirectory.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace murmex::platform {

namespace {

std::string ExecutablePath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink truncates silently; a full buffer may mean a longer path.
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        // A read that fills the buffer is retried with twice the room: a 300-byte path comes back
        // as 256 bytes, the buffer grows to 512, and the next read returns 300.
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string ProgramDirectory() {
    // An empty value counts as unset, which also keeps back() from being called on an empty
    // string.
    if (const char* dir = std::getenv("MURMEX_PROGRAM_DIR"); dir != nullptr && *dir != '\0') {
        std::string result(dir);
        if (result.back() != '/') result.push_back('/');
        return result;
    }
    std::string path = ExecutablePath();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.resize(slash + 1);
    return path;
}

std::string ModuleDirectory(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.resize(slash + 1);
    return path;
}

std::string ExecutableName(std::string_view systemName) {
    constexpr std::string_view kExtension = ".exe";
    // Strictly longer, so a name that is only ".exe" keeps it; "MXDPlayer.EXE" becomes
    // "MXDPlayer", as the tail is lowered before the compare.
    if (systemName.size() > kExtension.size()) {
        const auto tail = systemName.substr(systemName.size() - kExtension.size());
        bool match = true;
        for (std::size_t i = 0; i < kExtension.size(); ++i) {
            char c = tail[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            match = match && c == kExtension[i];
        }
        if (match) systemName.remove_suffix(kExtension.size());
    }
    return std::string(systemName);
}

std::string ProgramPath(std::string_view systemName) {
    return ProgramDirectory() + ExecutableName(systemName);
}

}  // namespace murmex::platform
