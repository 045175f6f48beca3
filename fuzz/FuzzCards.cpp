/*
 * Builds seed card images through the real device and recorder rather than by writing bytes by
 * hand. MountBlankCard must come first: it empties an existing image file, sizes it to the
 * variant, formats it, reconnects and mounts it into the recorder's store. PutMessage then
 * creates, opens and writes one message in that store. Any failing step ends in SeedFailed.
 */
#include "FuzzCards.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "CardFormatter.h"
#include "FuzzSupport.h"
#include "VariantDetector.h"

namespace murmex::fuzz {

void SeedFailed(const VariantDescriptor& v, const char* what) {
    std::fprintf(stderr, "seed for %s: %s failed\n", VariantCodeText(v.code).c_str(), what);
    // Status 1 tells whoever runs the seed writer that no seed set was made.
    std::exit(1);
}

void MountBlankCard(const VariantDescriptor& v, const std::string& path, CCardDevice& device, CRecorder& recorder) {
    // WriteWholeFile opens without creating, so `path` must already exist; writing nothing empties
    // it, and truncate then grows it to the variant's size, reading as zeros.
    if (!WriteWholeFile(path, nullptr, 0) || ::truncate(path.c_str(), v.ImageBytes()) != 0)
        SeedFailed(v, "making the image");
    device.SetCardImageMode(true);
    if (!device.ConnectImage(path) || !FormatCard(device, v, {}).empty()) SeedFailed(v, "formatting");
    // True answers Yes to the SP/LP question that an unmarked card asks.
    PresetTwoModeAnswer answer(true);
    if (!device.ConnectImage(path) || !recorder.Store().Mount(device, answer)) SeedFailed(v, "mounting");
}

MessageCursor PutMessage(const VariantDescriptor& v, CRecorder& recorder, CCardDevice& device, std::uint32_t folder,
                         MessageInfo& info, const std::vector<std::uint8_t>& data) {
    MessageCursor cursor;
    // Each step runs only when the one before it succeeded; CreateMessage fills info.slot, which
    // OpenMessage then uses.
    if (!recorder.CreateMessage(folder, info) || !recorder.OpenMessage(folder, info.slot, device, cursor) ||
        !recorder.WriteMessage(data, info.length, 1, cursor))
        SeedFailed(v, "making a message");
    return cursor;
}

}  // namespace murmex::fuzz
