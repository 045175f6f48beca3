// The manager's connect command: connect the card device (the bridge, or in
// card-image mode the chosen image file) and mount the card's store over it.
// The windows and the command-line tool both connect through here.
#pragma once

#include <optional>
#include <string>

#include "CCardDevice.h"
#include "CRecorder.h"
#include "DeviceMessages.h"
#include "VariantDetector.h"

namespace murmex {

struct ConnectOutcome {
    bool connected = false;
    // Why not, for the caller's message box; empty when connected and when
    // the user cancelled the image choice (nothing to report then).
    std::string message;
};

// In card mode `imagePath` is not used and the card device shows its own
// boxes through `messages`. In card-image mode it is the image the user
// chose; none means the choice was cancelled. A device left connected by a
// failed mount is closed again. A mount that restored the card's directory
// from its recovery copy says so once through `messages`.
ConnectOutcome ConnectRecorder(CCardDevice& device, CRecorder& recorder, const std::string& programDirectory,
                               const std::optional<std::string>& imagePath, DeviceMessages& messages,
                               TwoModeQuestion& question);

}  // namespace murmex
