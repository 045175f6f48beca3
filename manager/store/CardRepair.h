// Carries out what a card check found repairable, and nothing else: erases
// blocks that belong to nothing, removes slots whose message cannot be read
// at all, frees chains no slot reaches, then writes the system area back
// once. Blocks that any slot's chain claims are never touched, so every
// message that reads back before the repair reads back the same after it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "BlockDevice.h"
#include "CMessageStore.h"
#include "CardCheck.h"

namespace murmex {

struct RepairOutcome {
    std::size_t repaired = 0;           // findings dealt with
    std::vector<std::string> failures;  // what could not be done, in the device's words
};

// `report` must come from CheckCard on the card `store` is mounted on, with
// nothing changed in between.
RepairOutcome RepairCard(CMessageStore& store, BlockDevice& device, const CheckReport& report);

}  // namespace murmex
