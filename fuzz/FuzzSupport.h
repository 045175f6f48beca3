// Small pieces the fuzz targets share: one scratch file per process, and
// writing seed inputs when a target is asked for them instead of fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace murmex::fuzz {

// A scratch file in the temporary directory with the given suffix, made on
// first use and removed when the process ends.
const std::string& ScratchFile(const char* suffix);

// Replaces the file's contents; false when that fails.
bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// For LLVMFuzzerInitialize: a target started with MURMEX_WRITE_SEEDS naming
// a folder has `write` put its seed inputs there and ends without fuzzing;
// otherwise this returns 0 and fuzzing goes on.
int WriteSeedsWhenAsked(void (*write)(const std::string& folder));
void WriteSeed(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes);

[[noreturn]] void Broken(const char* what);  // reports a broken invariant and aborts

// Card image inputs: one control byte, then the first bytes of a card image.
// Control bits 0-1 pick the card size (4, 8, 16 or 32 MB; the rest of the
// image reads as zeros), bit 2 answers the SP/LP question of unmarked cards.
struct CardInput {
    const std::string& path;  // a scratch image file of the card's size
    bool twoModes;
};
// Writes the input's image; an empty input has none.
std::optional<CardInput> CardImageFromInput(const std::uint8_t* data, std::size_t size);
// The control byte for a card of that size (4, 8, 16 or 32 MB) answering Yes.
std::uint8_t CardControlByte(int megabytes);
// A card image input of the first `bytes` of an image file; empty when the
// file cannot be read.
std::vector<std::uint8_t> CardSeed(const std::string& imagePath, int megabytes, std::size_t bytes);

}  // namespace murmex::fuzz
