/*
 * Byte-wise copies into caller buffers with one character or one substring replaced, and a
 * last-character test for path separators.
 */
#include "StringHelpers.h"

#include <cstring>

namespace murmex::legacy {

std::int32_t ReplaceCharacter(char* destination, const char* source, char character, const char* replacement,
                              std::int32_t replacementLength, std::int32_t destinationSize) {
    if (!destination || !source || replacementLength < 0 || (!replacement && replacementLength > 0)) return 0;
    // 64-bit positions: the growth cannot wrap whatever the lengths.
    std::int64_t growth = 0;
    std::int64_t index = 0;
    for (; source[index] != '\0'; ++index) {
        // Output position = source index + growth; e.g. "a.b" with '.' replaced by "--" (size 10)
        // puts 'b' at 3, ends at 4 and returns 5.
        const std::int64_t at = index + growth;
        if (at >= destinationSize) break;
        if (source[index] != character) {
            destination[at] = source[index];
        } else if (at + replacementLength <= destinationSize) {
            if (replacementLength > 0) std::memcpy(destination + at, replacement, static_cast<std::size_t>(replacementLength));
            // A replacement of length 0 drops the character: growth falls by 1, so the next byte
            // lands at its place.
            growth += replacementLength - 1;
        }
    }
    const std::int64_t end = index + growth;
    if (end < destinationSize) destination[end] = '\0';
    // The result is end + 1 even when the terminator did not fit: size 3 with source "abc" stops
    // at index 3, writes no terminator and returns 4.
    return static_cast<std::int32_t>(end + 1);
}

// Nothing bounds the output. After a match the search resumes past it, so "aaa" with search "aa"
// and replacement "b" gives "ba".
void ReplaceSubstring(char* destination, const char* source, const char* search, const char* replacement) {
    if (!destination || !source) return;
    const std::size_t searchLength = search ? std::strlen(search) : 0;
    const std::size_t replacementLength = replacement ? std::strlen(replacement) : 0;
    while (*source != '\0') {
        if (searchLength > 0 && std::strncmp(source, search, searchLength) == 0) {
            std::memcpy(destination, replacement, replacementLength);
            destination += replacementLength;
            source += searchLength;
        } else {
            *destination++ = *source++;
        }
    }
    *destination = '\0';
}

bool EndsWithPathSeparator(const char* path) {
    if (!path || *path == '\0') return false;
    // The empty string is excluded above, so strlen - 1 never wraps.
    const char last = path[std::strlen(path) - 1];
    return last == '/' || last == '\\';
}

}  // namespace murmex::legacy
