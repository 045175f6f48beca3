// Reading an MXD file for playback: only a regular file is read (a FIFO or
// device node is never waited on), and only one longer than its magic with
// one of the six magics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace murmex::player {

struct LoadedMxd {
    enum class Outcome { Loaded, NotFound, NotMxd };
    Outcome outcome = Outcome::NotFound;
    std::vector<std::uint8_t> frameData;  // the file after its magic
};

LoadedMxd LoadMxdFile(const std::string& path);
// The same checks on bytes already in memory.
LoadedMxd MxdFromBytes(std::vector<std::uint8_t> bytes);

}  // namespace murmex::player
