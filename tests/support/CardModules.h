// A program folder of a test's own holding the card access and USB access
// libraries as the build made them, so nothing a connect writes lands in
// the build.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BuiltProgramDir.h"

namespace murmex::test {

// Makes `programDir` (with its trailing '/') the suite's program folder.
inline void InstallCardModules(const std::string& programDir) {
    namespace fs = std::filesystem;
    const fs::path bin = BuiltProgramDir();
    for (const char* module : {"kvcard.dll", "hvtavrin.dll"})
        fs::copy_file(bin / module, programDir + module, fs::copy_options::overwrite_existing);
    ::setenv("MURMEX_PROGRAM_DIR", programDir.c_str(), 1);
}

}  // namespace murmex::test
