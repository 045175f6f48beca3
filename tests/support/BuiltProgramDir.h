// Where the tests find the suite's program folder: the one CTest names in
// MURMEX_BIN_DIR, or, for a test binary started by hand, build/bin beside
// build/tests.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace murmex::test {

inline std::filesystem::path BuiltProgramDir() {
    if (const char* bin = std::getenv("MURMEX_BIN_DIR"); bin != nullptr && *bin != '\0') return bin;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../bin";
}

}  // namespace murmex::test
