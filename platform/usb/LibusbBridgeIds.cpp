/*
 * Works out the bridge ids to search for, from the environment or from the built-in default.
 * Compilation stops if the build does not define MURMEX_DEFAULT_BRIDGE_IDS.
 */
#include "LibusbBridgeIds.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifndef MURMEX_DEFAULT_BRIDGE_IDS
#error "the build gives the built-in bridge id list"
#endif

namespace murmex::usb {

// Splits on commas and skips empty entries, so ",," or a trailing comma is not reported. An entry
// is bad when ParseBridgeIds yields nothing for it: "1234:abcd,xyz" gives {"xyz"}.
std::vector<std::string> BadBridgeIds(std::string_view text) {
    std::vector<std::string> bad;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto entry = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (!entry.empty() && ParseBridgeIds(entry).empty()) bad.emplace_back(entry);
    }
    return bad;
}

std::vector<UsbId> BridgeIdsToLookFor() {
    const char* set = std::getenv("MURMEX_BRIDGE_IDS");
    if (!set) return ParseBridgeIds(MURMEX_DEFAULT_BRIDGE_IDS);
    static std::mutex mutex;
    static std::string named;
    std::lock_guard lock(mutex);
    // The last value seen is cached under the mutex, so warnings print only when the variable's
    // value changes between calls.
    if (named != set) {
        named = set;
        for (const auto& entry : BadBridgeIds(named))
            std::fprintf(stderr, "MURMEX_BRIDGE_IDS: '%s' is not VVVV:PPPP (hexadecimal)\n", entry.c_str());
    }
    return ParseBridgeIds(named);
}

}  // namespace murmex::usb
