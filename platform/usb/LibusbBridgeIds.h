// The ids a real bus is searched for: MURMEX_BRIDGE_IDS ("VVVV:PPPP,...",
// hexadecimal) when it is set, else the list the suite was built with (the
// same list its udev rule grants access to). Set but empty: no real bridges.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "BridgeIds.h"

namespace murmex::usb {

// The entries of `text` that are not two 1-4 digit hexadecimal numbers.
std::vector<std::string> BadBridgeIds(std::string_view text);

// The list to look for. Bad entries of the environment's list are skipped
// and named on stderr, once for each value the variable takes.
std::vector<UsbId> BridgeIdsToLookFor();

}  // namespace murmex::usb
