// One bulk read or write in stages of at most kStageBytes, every stage
// submitted at once, each with its own part of the caller's buffer and its
// own state (two transfers in stages never share anything). The caller hears
// once, after the last stage has finished, however the stages finish: a
// stage may complete inside its own submit, before the next is submitted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "UsbHostDevice.h"

namespace murmex::tavrin2 {

struct StagedResult {
    // Completed, or how the first stage that failed ended.
    usb::TransferStatus status = usb::TransferStatus::Completed;
    std::size_t transferred = 0;  // bytes the stages moved, all together
    std::size_t stages = 0;
};

using StagedCompletion = std::function<void(const StagedResult&)>;

// `data` must not be empty. Short transfers are accepted on every stage.
void SubmitInStages(usb::UsbHostDevice& usb, std::uint8_t endpoint, std::span<std::uint8_t> data,
                    std::size_t stageBytes, StagedCompletion done);

}  // namespace murmex::tavrin2
