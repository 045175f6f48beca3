// Recognising which of the seventeen layouts a card carries, from block 0
// (and block 1 when block 0 is not a valid system block).
#pragma once

#include <cstdint>

#include "BlockDevice.h"

namespace murmex {

// Cards of older recorders carry no format marker; only the user knows
// whether the recorder had the two record modes SP and LP.
class TwoModeQuestion {
public:
    virtual ~TwoModeQuestion() = default;
    // Message 1005 of the text table (text::kTwoModeQuestion in Texts.h).
    virtual bool HasTwoRecordModes() = 0;
};

// An answer known beforehand: a remembered choice, or one a program was given.
class PresetTwoModeAnswer : public TwoModeQuestion {
public:
    explicit PresetTwoModeAnswer(bool hasTwoModes) : hasTwoModes_(hasTwoModes) {}
    bool HasTwoRecordModes() override { return hasTwoModes_; }

private:
    bool hasTwoModes_;
};

// The variant code, or 0 when the card is not recognised. Switches the device
// to 8192-byte blocks for 4 MB and 8 MB cards.
std::uint32_t DetectVariant(BlockDevice& device, TwoModeQuestion& question);

}  // namespace murmex
