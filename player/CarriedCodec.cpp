/*
 * Places the codec library bytes carried inside the program beside the program, replacing any file
 * already there.
 */
#include "CarriedCodec.h"

#include "CodecLibrary.h"
#include "ProgramDirectory.h"
#include "ReplaceFile.h"

namespace murmex::player {

std::string WriteCarriedCodec() {
    const std::string directory = platform::ProgramDirectory();
    if (directory.empty()) return {};
    const std::string path = directory + kCodecLibraryName;
    return platform::ReplaceFile(path, EmbeddedCodecLibrary()) ? path : std::string();
}

}  // namespace murmex::player
