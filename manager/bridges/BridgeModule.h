// The card bridges as the front ends see them, in a module the programs load
// by name from the program directory, as they load the card stack: so no
// program links the USB stack, and each reaches the one device manager the
// card stack brings in. Plain C entry points; the names below are what the
// programs look up.
#pragma once

#include <cstdint>

// The module's file name.
inline constexpr const char* kBridgeModuleName = "libmurmex_bridges.so";

extern "C" {

// `murmex bridge WHAT`: "list", "info" (`which` the ID or LOCATION, nullptr
// for the first bridge) or "watch" (for `seconds`, or until Ctrl+C or a
// termination request when 0). Prints on stdout and stderr; gives the exit
// status.
typedef int MurmexBridgeVerbFunction(const char* what, const char* which, int json, double seconds);
inline constexpr const char* kBridgeVerbSymbol = "MurmexBridgeVerb";

// A bridge plugged in (`arrived` 1) or pulled out or ejected (0), on the
// device manager's own thread.
typedef void MurmexBridgeNotice(void* context, int arrived);
// Starts the notices; the number stops them. Once stopping has returned,
// `notice` is not running and is not called again.
typedef std::uint64_t MurmexBridgeListenFunction(MurmexBridgeNotice* notice, void* context);
typedef void MurmexBridgeStopFunction(std::uint64_t listener);
inline constexpr const char* kBridgeListenSymbol = "MurmexBridgeListen";
inline constexpr const char* kBridgeStopSymbol = "MurmexBridgeStopListening";

// Puts the bridges to sleep when the system goes to sleep (the login
// manager's word, on the system bus) and wakes them with it, until the
// follower is ended. Nothing when there is no login manager to hear.
typedef void* MurmexBridgeFollowSleepFunction(void);
typedef void MurmexBridgeEndFollowingFunction(void* follower);
inline constexpr const char* kBridgeFollowSleepSymbol = "MurmexBridgeFollowSleep";
inline constexpr const char* kBridgeEndFollowingSymbol = "MurmexBridgeEndFollowing";

}
