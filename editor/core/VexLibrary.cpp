/*
 * Loads the legacy library by name and fills VexEntryPoints with each function the editor calls,
 * failing on the first one it cannot find; ErrorText turns the library's result codes into text
 * for the user.
 */
#include "VexLibrary.h"

#include <array>
#include <cstring>

namespace murmex::editor {

namespace {

template <class F>
bool Bind(const platform::Module& module, const char* name, F*& slot, std::string* missing) {
    slot = module.Function<F>(name);
    if (slot != nullptr) return true;
    // Writes over any earlier text, so *missing holds the latest name that failed.
    if (missing != nullptr) *missing = std::string("vexdll.dll: entry point ") + name + " not found";
    return false;
}

}  // namespace

std::optional<VexLibrary> VexLibrary::Load(std::string* missing, const std::string& name) {
    std::string why;
    VexLibrary lib;
    lib.module_ = platform::Module::Load(name, &why);
    if (!lib.module_) {
        // The loader's text names the file already.
        if (missing != nullptr) *missing = why.empty() ? name + ": cannot be loaded" : why;
        return std::nullopt;
    }
    // The library's sound devices run threads of their own and keep state for
    // the whole process: it is never unloaded, even when this handle goes.
    lib.module_.StayLoaded();
    const platform::Module& m = lib.module_;
    VexEntryPoints& e = lib.entry_;
    // && stops at the first entry point that is not found: *missing names that one and the slots
    // after it stay null.
    const bool all = Bind(m, "wave_INFO", e.wave_INFO, missing) && Bind(m, "wave_read", e.wave_read, missing) &&
                     Bind(m, "wave_write", e.wave_write, missing) &&
                     Bind(m, "convertPCM_to_ACM", e.convertPCM_to_ACM, missing) &&
                     Bind(m, "convertACM_to_PCM", e.convertACM_to_PCM, missing) &&
                     Bind(m, "convertPCM_to_PCM", e.convertPCM_to_PCM, missing) &&
                     Bind(m, "get_vex_err_string", e.get_vex_err_string, missing) &&
                     Bind(m, "wave_Out_DOpen2", e.wave_Out_DOpen2, missing) &&
                     Bind(m, "wave_Out_Play2", e.wave_Out_Play2, missing) &&
                     Bind(m, "wave_Out_Stop", e.wave_Out_Stop, missing) &&
                     Bind(m, "wave_Out_Pause", e.wave_Out_Pause, missing) &&
                     Bind(m, "wave_Out_Restart", e.wave_Out_Restart, missing) &&
                     Bind(m, "wave_Out_DClose", e.wave_Out_DClose, missing) &&
                     Bind(m, "wave_In_DOpen", e.wave_In_DOpen, missing) &&
                     Bind(m, "wave_In_Start", e.wave_In_Start, missing) &&
                     Bind(m, "wave_In_Stop", e.wave_In_Stop, missing) &&
                     Bind(m, "wave_In_DClose", e.wave_In_DClose, missing) &&
                     Bind(m, "ClipBoardCopy_WAVE", e.ClipBoardCopy_WAVE, missing) &&
                     Bind(m, "vex_SetHost", e.vex_SetHost, missing);
    if (!all) return std::nullopt;
    // Returned only with every slot set.
    return lib;
}

std::string VexLibrary::ErrorText(std::uint16_t code) const {
    std::array<char, 128> text{};
    // The library writes into a zero-filled 128-byte buffer whose size it is given.
    entry_.get_vex_err_string(text.data(), static_cast<std::uint16_t>(text.size()), code);
    // Forces a terminator in case the text fills the whole buffer.
    text.back() = '\0';
    std::string s(text.data());
    const auto first = s.find_first_not_of(' ');
    // An empty or all-blank text becomes the number: code 16 gives "Error 16".
    if (first == std::string::npos) return "Error " + std::to_string(code);
    // Strips leading and trailing spaces only.
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace murmex::editor
