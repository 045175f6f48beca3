// The module's entry points over the device manager.
#include "BridgeModule.h"

#include "BridgeSleep.h"
#include "BridgeVerbs.h"
#include "DeviceManager.h"

#define MURMEX_BRIDGES_API extern "C" __attribute__((visibility("default")))

// A null or unknown verb gives exit status 2, and a `seconds` of zero or less means watching until
// a quit signal.
MURMEX_BRIDGES_API int MurmexBridgeVerb(const char* what, const char* which, int json, double seconds) {
    using namespace murmex::bridges;
    const std::string verb = what ? what : "";
    if (verb == "list") return List(json != 0);
    if (verb == "info") return Info(which ? std::optional<std::string>(which) : std::nullopt, json != 0);
    if (verb == "watch") return Watch(json != 0, seconds > 0 ? std::optional<double>(seconds) : std::nullopt);
    return 2;
}

MURMEX_BRIDGES_API std::uint64_t MurmexBridgeListen(MurmexBridgeNotice* notice, void* context) {
    using murmex::usb::BridgeEvent;
    // The device manager's listener number is returned unchanged, for MurmexBridgeStopListening to
    // hand back.
    return murmex::usb::DeviceManager::Instance().Listen([notice, context](const BridgeEvent& event) {
        // Power events are dropped, so the notice gets 1 for an arrival and 0 for a removal.
        if (event.kind != BridgeEvent::Kind::Power) notice(context, event.kind == BridgeEvent::Kind::Arrived);
    });
}

MURMEX_BRIDGES_API void MurmexBridgeStopListening(std::uint64_t listener) {
    murmex::usb::DeviceManager::Instance().StopListening(listener);
}

// The caller takes ownership of the watcher as a bare pointer, which is null when following could
// not start; MurmexBridgeEndFollowing deletes it, and deleting null does nothing.
MURMEX_BRIDGES_API void* MurmexBridgeFollowSleep() { return murmex::bridges::FollowSystemSleep().release(); }

MURMEX_BRIDGES_API void MurmexBridgeEndFollowing(void* follower) {
    delete static_cast<murmex::session::SleepWatcher*>(follower);
}
