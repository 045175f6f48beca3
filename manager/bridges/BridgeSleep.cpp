#include "BridgeSleep.h"

#include "DeviceManager.h"

namespace murmex::bridges {

std::unique_ptr<session::SleepWatcher> FollowSystemSleep() {
    // The login manager does not say suspend from hibernate; either way the
    // bridge goes to the state its bus gives for sleep before power is lost.
    auto watcher = std::make_unique<session::SleepWatcher>([](bool goingToSleep) {
        usb::DeviceManager::Instance().SystemPowerChange(goingToSleep ? usb::SystemPower::S3 : usb::SystemPower::Working);
    });
    if (!watcher->Start()) return nullptr;
    return watcher;
}

}  // namespace murmex::bridges
