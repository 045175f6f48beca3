// One conversion through vexdll's C calls, for vexdll_convert_bench.sh:
//   vexdll_convert gsm IN OUT    PCM file to GSM 6.10 (convertPCMfile_to_file)
//   vexdll_convert pcm IN OUT    compressed file to PCM (convertPCMfile_to_file)
//   vexdll_convert shape IN OUT  PCM file to 8 kHz 8-bit mono: wave_read,
//                                convertPCM_to_PCM, wave_write
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "vexdll.h"

namespace {

int Report(unsigned code, const char* what) {
    if (code == 0) return 0;
    char text[128] = "";
    get_vex_err_string(text, sizeof text, static_cast<uint16_t>(code));
    std::fprintf(stderr, "%s: %u%s\n", what, code, text);
    return 1;
}

int ToEightKilohertzEightBit(const char* source, const char* target) {
    uint32_t formatLength = 0, dataLength = 0;
    if (Report(wave_INFO(source, &formatLength, &dataLength), "wave_INFO")) return 1;
    // The sound buffers are written over whole; no need to clear them first.
    std::vector<unsigned char> record(formatLength);
    const auto data = std::make_unique_for_overwrite<unsigned char[]>(dataLength);
    uint32_t capacity = dataLength;
    if (Report(wave_read(source, reinterpret_cast<WAVEFORMATEX*>(record.data()), data.get(), &capacity), "wave_read"))
        return 1;
    unsigned char shapeBytes[51] = {};
    const WAVEFORMATEX shape{VEX_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    std::memcpy(shapeBytes, &shape, sizeof shape);
    auto* target8 = reinterpret_cast<WAVEFORMATEX*>(shapeBytes);
    const uint32_t room = dataLength / 5 + 4096;
    const auto output = std::make_unique_for_overwrite<unsigned char[]>(room);
    uint32_t produced = 0;
    if (Report(convertPCM_to_PCM(reinterpret_cast<const WAVEFORMATEX*>(record.data()), data.get(), dataLength,
                                 target8, output.get(), room, &produced),
               "convertPCM_to_PCM"))
        return 1;
    return Report(wave_write(target, target8, output.get(), produced), "wave_write");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s gsm|pcm|shape IN OUT\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "gsm") == 0)
        return Report(convertPCMfile_to_file(argv[2], argv[3], VEX_FORMAT_GSM610), "to GSM 6.10");
    if (std::strcmp(argv[1], "pcm") == 0)
        return Report(convertPCMfile_to_file(argv[2], argv[3], VEX_FORMAT_PCM), "to PCM");
    return ToEightKilohertzEightBit(argv[2], argv[3]);
}
