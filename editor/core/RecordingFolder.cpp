// Where recordings go: the user's Music folder, never the program's folder
// (an installed program's folder cannot be written).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "EditorSession.h"

namespace murmex::editor {

namespace {

// The MUSIC entry of ~/.config/user-dirs.dirs (XDG_MUSIC_DIR="$HOME/Music").
std::string UserDirsMusic(const std::filesystem::path& home) {
    const char* configVar = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path config =
        configVar != nullptr && *configVar != '\0' ? std::filesystem::path(configVar) : home / ".config";
    std::ifstream dirs(config / "user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_MUSIC_DIR=\"";
    for (int lines = 0; lines < 1000 && std::getline(dirs, line); ++lines) {
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (const auto quote = value.find('"'); quote != std::string::npos) value.resize(quote);
        if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
        std::error_code ec;
        if (!value.empty() && std::filesystem::is_directory(value, ec)) return value;
    }
    return {};
}

}  // namespace

std::string EditorSession::RecordingFolder() {
    if (const char* music = std::getenv("XDG_MUSIC_DIR"); music != nullptr && *music != '\0') return music;
    const char* homeVar = std::getenv("HOME");
    const std::filesystem::path home = homeVar != nullptr && *homeVar != '\0' ? homeVar : "/tmp";
    if (auto music = UserDirsMusic(home); !music.empty()) return music;
    std::error_code ec;
    if (std::filesystem::is_directory(home / "Music", ec)) return (home / "Music").string();
    return home.string();
}

}  // namespace murmex::editor
