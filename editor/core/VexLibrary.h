// The editor reaches the legacy library only by loading "vexdll.dll" by name.
// VexLibrary holds the loaded module and a table of the entry points the
// editor calls; a missing library or entry point is reported by name so the
// program can tell the user and end (exit status 3).
#pragma once

#include <optional>
#include <string>

#include "Module.h"
#include "vexdll.h"

namespace murmex::editor {

struct VexEntryPoints {
    decltype(&::wave_INFO) wave_INFO = nullptr;
    decltype(&::wave_read) wave_read = nullptr;
    decltype(&::wave_write) wave_write = nullptr;
    decltype(&::convertPCM_to_ACM) convertPCM_to_ACM = nullptr;
    decltype(&::convertACM_to_PCM) convertACM_to_PCM = nullptr;
    decltype(&::convertPCM_to_PCM) convertPCM_to_PCM = nullptr;
    decltype(&::get_vex_err_string) get_vex_err_string = nullptr;
    decltype(&::wave_Out_DOpen2) wave_Out_DOpen2 = nullptr;
    decltype(&::wave_Out_Play2) wave_Out_Play2 = nullptr;
    decltype(&::wave_Out_Stop) wave_Out_Stop = nullptr;
    decltype(&::wave_Out_Pause) wave_Out_Pause = nullptr;
    decltype(&::wave_Out_Restart) wave_Out_Restart = nullptr;
    decltype(&::wave_Out_DClose) wave_Out_DClose = nullptr;
    decltype(&::wave_In_DOpen) wave_In_DOpen = nullptr;
    decltype(&::wave_In_Start) wave_In_Start = nullptr;
    decltype(&::wave_In_Stop) wave_In_Stop = nullptr;
    decltype(&::wave_In_DClose) wave_In_DClose = nullptr;
    decltype(&::ClipBoardCopy_WAVE) ClipBoardCopy_WAVE = nullptr;
    decltype(&::vex_SetHost) vex_SetHost = nullptr;
};

class VexLibrary {
public:
    // Loads "vexdll.dll" (program directory first) or the file `name` names.
    // On failure: nullopt and, in *missing, what is missing ("vexdll.dll: ..."
    // or the entry point's name).
    static std::optional<VexLibrary> Load(std::string* missing = nullptr, const std::string& name = "vexdll.dll");

    const VexEntryPoints& operator*() const { return entry_; }
    const VexEntryPoints* operator->() const { return &entry_; }

    // get_vex_err_string's text for a result code (trimmed; the number when
    // the library has no text for it).
    std::string ErrorText(std::uint16_t code) const;

private:
    platform::Module module_;
    VexEntryPoints entry_;
};

}  // namespace murmex::editor
