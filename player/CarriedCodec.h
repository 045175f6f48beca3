// The player carries its own copy of the codec library, so that it plays
// even where the library was never installed or got deleted.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace murmex {

// The bytes of the build's codec library, taken into the program.
std::span<const std::uint8_t> EmbeddedCodecLibrary();

namespace player {

// Writes the carried copy into the program directory, over whatever is there;
// the path written, or empty when the directory is unknown or the write fails.
std::string WriteCarriedCodec();

}  // namespace player
}  // namespace murmex
