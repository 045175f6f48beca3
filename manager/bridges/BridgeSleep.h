// The bridges follow the system into sleep and out of it.
#pragma once

#include <memory>

#include "SleepWatcher.h"

namespace murmex::bridges {

// While the watcher lives, the device manager hears of each sleep (S3)
// before the system sleeps, and of the wake-up after. Nothing when there is
// no login manager on the system bus.
std::unique_ptr<session::SleepWatcher> FollowSystemSleep();

}  // namespace murmex::bridges
