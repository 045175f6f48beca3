// Copies of 8-bit strings with characters or substrings replaced, and the
// check whether a path names a folder by its last character.
#pragma once

#include <cstdint>

namespace murmex::legacy {

// Copies source into destination (destinationSize bytes), each `character`
// replaced by the replacementLength bytes of replacement where they fit
// before the end; where they do not, the character is skipped and the
// output byte at its place is left as it was. The output position is the
// source index plus the growth so far; copying stops at the source's end or
// when that position reaches the size. The terminator is written when there
// is room. The result is the final output position + 1; 0 (nothing written)
// for a missing string or a negative replacement length.
std::int32_t ReplaceCharacter(char* destination, const char* source, char character, const char* replacement,
                              std::int32_t replacementLength, std::int32_t destinationSize);
// Copies source with every match of search replaced; an empty search copies
// the source unchanged. The destination must hold the result.
void ReplaceSubstring(char* destination, const char* source, const char* search, const char* replacement);
// True when the last character is '/' or '\\'.
bool EndsWithPathSeparator(const char* path);

}  // namespace murmex::legacy
