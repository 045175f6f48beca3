// The Helper family's C wrappers.
#include <cstring>

#include "FileDeletion.h"
#include "FileHelpers.h"
#include "StringHelpers.h"
#include "vexdll.h"

using namespace murmex::legacy;

extern "C" uint16_t MemCopy(void* destination, const void* source, uint32_t length) {
    // memmove is used, so overlapping ranges copy correctly; a null pointer or a zero length does
    // nothing, and 0 is returned either way.
    if (destination && source && length > 0) std::memmove(destination, source, length);
    return 0;
}

extern "C" uint16_t MemSet(void* destination, int32_t value, uint32_t length) {
    // memset stores only the low byte of value, so 0x1234 fills with 0x34.
    if (destination && length > 0) std::memset(destination, value, length);
    return 0;
}

// Returns its argument unchanged, so a caller can get a pointer's value as an integer.
extern "C" uintptr_t AddressReturn(uintptr_t value) { return value; }

extern "C" int32_t ChangeString(char* destination, const char* source, char character, const char* replacement,
                                int32_t replacementLength, int32_t destinationSize) {
    return ReplaceCharacter(destination, source, character, replacement, replacementLength, destinationSize);
}

extern "C" int32_t Change_DString(char* destination, const char* source, const char* search,
                                  const char* replacement) {
    // The helper's result is not passed on, and the call returns 0.
    ReplaceSubstring(destination, source, search, replacement);
    return 0;
}

// Returns 1 when the path ends in a separator, otherwise 0.
extern "C" int32_t Chk_Path(const char* path) { return EndsWithPathSeparator(path) ? 1 : 0; }

// The window is not used, and any nonzero noUndo is passed on as true.
extern "C" int32_t Delete_File(VexWindow, const char* pathList, int32_t noUndo) {
    return DeletePaths(pathList, noUndo != 0);
}

extern "C" uint16_t f_write(const char* path, const void* data, uint32_t length) {
    return WriteFile(path, data, length);
}

extern "C" uint16_t f_read(const char* path, void* buffer, uint32_t length) {
    return ReadFileStart(path, buffer, length);
}

extern "C" uint16_t f_info(const char* path, uint32_t* length) { return FileLength(path, length); }

extern "C" uint16_t f_header(const char* name, void* record, uint32_t value) {
    return NameValueRecord(name, record, value);
}
