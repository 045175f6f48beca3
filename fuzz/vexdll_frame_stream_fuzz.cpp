// Fuzzes vexdll's raw frame stream calls: the decode through the frame
// decoder library into a buffer the input sizes (allocated to exactly that,
// so a write past it is caught), the PCM length of the stream, and the raw
// bytes that cover a wanted PCM length; the three must agree.
//
// Input: one byte for the buffer (blocks, and bytes over a whole block),
// two for the wanted PCM length in blocks, then the raw frames.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Module.h"
#include "vexdll.h"

namespace {

constexpr std::uint32_t kBlock = 320;

// The frame decoder library sits in the program folder of the build,
// build/bin beside build/fuzz.
void FindTheDecoderLibrary() {
    if (std::getenv("MURMEX_PROGRAM_DIR")) return;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return;
    std::string dir(self, static_cast<std::size_t>(n));
    dir.resize(dir.rfind('/') + 1);
    ::setenv("MURMEX_PROGRAM_DIR", (dir + "../bin").c_str(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using murmex::fuzz::Broken;
    if (size < 3) return 0;
    const std::uint32_t capacity = (data[0] & 0x3F) * kBlock + (data[0] >> 6) * 97;
    const std::uint32_t wanted = static_cast<std::uint32_t>(data[1] | data[2] << 8) * 7 * kBlock / 16;
    const auto rawLength = static_cast<std::uint32_t>(size - 3);
    // The raw frames in an allocation of their own: a read past them is caught.
    auto raw = std::make_unique<std::uint8_t[]>(rawLength);
    std::copy(data + 3, data + size, raw.get());

    std::uint32_t total = 0;
    if (convertDSP_RAW_to_PCM_Size(raw.get(), rawLength, &total) != 0) Broken("the length walk failed");

    auto pcm = std::make_unique<std::uint8_t[]>(capacity);
    WAVEFORMATEX record{};
    std::uint32_t length = 0;
    const std::int32_t result = convertDSP_RAW_to_PCM(raw.get(), rawLength, &record, pcm.get(), capacity, &length);
    if (result < 0 || result > 2) Broken("a decode result outside 0-2");
    if (length > capacity || length % kBlock != 0) Broken("other than whole blocks within the buffer");
    if (length > total) Broken("more decoded than the stream stands for");
    if (result == 1 && capacity - length >= kBlock)
        Broken("input left over while the buffer had room");

    std::uint32_t covered = 0;
    const std::int32_t overshoot = convertPCM_Size_to_DSP_RAW(raw.get(), rawLength, wanted, &covered);
    if (covered > rawLength) Broken("covered more raw bytes than there are");
    if (overshoot < 0 && (covered != rawLength || static_cast<std::int64_t>(total) - wanted != overshoot))
        Broken("ran out of frames without walking them all");
    if (overshoot >= 0 && static_cast<std::int64_t>(wanted) + overshoot > total) Broken("overshoot beyond the stream");
    return 0;
}

namespace {

void WriteSeeds(const std::string& folder) {
    using murmex::fuzz::WriteSeed;
    // Every frame class, a long run, a cut frame; a cut run.
    std::vector<std::uint8_t> mixed = {8, 3, 0, 0xE0, 0x00, 0xFF, 0xFF};
    mixed.insert(mixed.end(), 11, 0x10);
    mixed.insert(mixed.end(), 18, 0x4A);
    mixed.insert(mixed.end(), {0xC3, 0x01, 0x02, 0x03});
    mixed.insert(mixed.end(), 24, 0x80);
    mixed.insert(mixed.end(), {0x80, 1, 2, 3});
    WriteSeed(folder, "mixed", mixed);
    WriteSeed(folder, "cut-run", {0x45, 1, 0, 0xE2});
    WriteSeed(folder, "erased", std::vector<std::uint8_t>(12, 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FindTheDecoderLibrary();
    // The decoder library carries coverage counters of its own, which must
    // stay mapped while the fuzzer reads them: held loaded for the whole run,
    // each call's own load and unload only counts up and down.
    static const murmex::platform::Module heldDecoder = murmex::platform::Module::Load("dsp_trc.dll");
    return murmex::fuzz::WriteSeedsWhenAsked(WriteSeeds);
}
