// The check of a card that mounted, pass by pass (inside the store only).
#pragma once

#include "CardCheck.h"

namespace murmex {

// Adds the findings about the card `layout` is mounted on to the report.
void CheckMountedCard(const CardLayout& layout, BlockDevice& device, CheckReport& report, const StoredNameCodec& names);

}  // namespace murmex
