// Seed cards for the fuzz targets that take card images: blank cards of a
// variant, formatted and mounted, with messages written through the store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CCardDevice.h"
#include "CRecorder.h"
#include "VariantTable.h"

namespace murmex::fuzz {

// A seed that cannot be made ends the seed writer: the short fuzz run must
// not go on without it.
[[noreturn]] void SeedFailed(const VariantDescriptor& v, const char* what);

// Makes `path` a blank, formatted card image of the variant and mounts it.
void MountBlankCard(const VariantDescriptor& v, const std::string& path, CCardDevice& device, CRecorder& recorder);

// Creates a message in `folder` and writes `data` into it; `info` gets its
// slot. Returns the cursor it was written through.
MessageCursor PutMessage(const VariantDescriptor& v, CRecorder& recorder, CCardDevice& device, std::uint32_t folder,
                         MessageInfo& info, const std::vector<std::uint8_t>& data);

}  // namespace murmex::fuzz
