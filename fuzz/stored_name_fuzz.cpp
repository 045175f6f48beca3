// Fuzzes the decoding of the names data messages keep on the card: whatever
// the bytes and the code page, the text is valid UTF-8 and the PC file name
// is one component that stays inside the target folder.
//
// Input: the stored name's bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "StoredName.h"

namespace murmex {
namespace {

// Prints the broken rule and aborts, so the fuzzer records the input as a crash.
[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Built once on first use: the default codec first, then each named encoding that ForEncoding can
// provide. Names it cannot provide are skipped, so the list holds one to six codecs.
const std::vector<StoredNameCodec>& Codecs() {
    static const std::vector<StoredNameCodec> codecs = [] {
        std::vector<StoredNameCodec> all{StoredNameCodec()};
        for (const char* name : {"CP932", "CP949", "CP1252", "UTF-8", "EUC-JP"})
            if (auto codec = StoredNameCodec::ForEncoding(name)) all.push_back(*codec);
        return all;
    }();
    return codecs;
}

// A PC file name must be UTF-8, neither empty nor a dot name, at most kMaxPcFileNameBytes long,
// and free of any slash or control byte (below 0x20, or 0x7F).
void CheckPcFileName(const std::string& name) {
    if (!IsValidUtf8(name)) Broken("PC file name not UTF-8");
    if (name.empty() || name == "." || name == "..") Broken("PC file name names a folder");
    if (name.size() > kMaxPcFileNameBytes) Broken("PC file name too long");
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F) Broken("separator or control character in a PC file name");
}

}  // namespace
}  // namespace murmex

namespace {

void WriteSeeds(const std::string& folder) {
    using murmex::fuzz::WriteSeed;
    auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    WriteSeed(folder, "utf8", bytes("日本.txt"));
    WriteSeed(folder, "cp932", bytes("\x93\xFA\x96\x7B.txt"));
    WriteSeed(folder, "cp1252", bytes("caf\xE9.doc"));
    WriteSeed(folder, "neither", bytes("a\x81.txt"));
    WriteSeed(folder, "dots", bytes(".."));
    // Mixes a separator, a parent-folder part and control bytes in one name.
    WriteSeed(folder, "separators", bytes("a/../\x01\x7F\xC2\x85"));
    std::string long932;
    // 150 two-byte pairs plus ".txt" make a 304-byte name.
    for (int i = 0; i < 150; ++i) long932 += "\x93\xFA";
    WriteSeed(folder, "long", bytes(long932 + ".txt"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace murmex;
    const std::string stored(reinterpret_cast<const char*>(data), size);
    // Input that is already valid UTF-8 must come back unchanged from the default codec.
    if (IsValidUtf8(stored) && StoredNameCodec().Decode(stored) != stored) Broken("UTF-8 not kept as it is");
    CheckPcFileName(SafePcFileName(stored));
    MessageInfo info;
    info.type = 0x80;
    // The fixed prefix lets the loop check that decoding keeps the slot part.
    info.fileName = "MsgA001-" + stored;
    info.displayName = stored;
    for (const StoredNameCodec& codec : Codecs()) {
        if (!IsValidUtf8(codec.Decode(stored))) Broken("decoded name not UTF-8");
        const std::string fileName = DecodedFileName(info, codec);
        CheckPcFileName(fileName);
        if (fileName.rfind("MsgA001-", 0) != 0) Broken("slot part of the name lost");
        // "MsgA001-" is 8 bytes, so the display name must equal the file name with exactly that
        // prefix removed.
        if (DecodedDisplayName(info, codec) != fileName.substr(8)) Broken("display name is not the file name's own part");
    }
    return 0;
}
