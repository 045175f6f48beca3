#include "BridgeNotices.h"

#include <mutex>

#include "BridgeModule.h"
#include "Module.h"

namespace murmex::ui {

namespace {

// The bridge module's notices for the life of the program; nothing when the
// program directory has no bridge module (the liveness check still sees a
// bridge go, later).
struct ModuleFunctions {
    MurmexBridgeListenFunction* listen = nullptr;
    MurmexBridgeStopFunction* stop = nullptr;
    MurmexBridgeFollowSleepFunction* followSleep = nullptr;
    MurmexBridgeEndFollowingFunction* endFollowing = nullptr;
};

const ModuleFunctions& Functions() {
    static const ModuleFunctions functions = [] {
        ModuleFunctions f;
        const platform::Module module = platform::Module::Load(kBridgeModuleName);
        if (!module || !module.StayLoaded()) return f;
        f.listen = module.Function<MurmexBridgeListenFunction>(kBridgeListenSymbol);
        f.stop = module.Function<MurmexBridgeStopFunction>(kBridgeStopSymbol);
        f.followSleep = module.Function<MurmexBridgeFollowSleepFunction>(kBridgeFollowSleepSymbol);
        f.endFollowing = module.Function<MurmexBridgeEndFollowingFunction>(kBridgeEndFollowingSymbol);
        if (!f.listen || !f.stop || !f.followSleep || !f.endFollowing) f = {};
        return f;
    }();
    return functions;
}

}  // namespace

// What the manager's thread reaches: the object while it lives. The lock
// keeps it from being destroyed between the look and the post.
struct BridgeNotices::Link {
    std::mutex mutex;
    BridgeNotices* owner = nullptr;

    static void Notice(void* context, int arrived) {
        auto* link = static_cast<Link*>(context);
        std::lock_guard lock(link->mutex);
        if (BridgeNotices* owner = link->owner)
            QMetaObject::invokeMethod(
                owner,
                [owner, arrived] {
                    if (arrived)
                        emit owner->Arrived();
                    else
                        emit owner->Removed();
                },
                Qt::QueuedConnection);
    }
};

BridgeNotices::BridgeNotices(QObject* parent) : QObject(parent), link_(std::make_shared<Link>()) {
    link_->owner = this;
    if (Functions().listen) listener_ = Functions().listen(&Link::Notice, link_.get());
}

BridgeNotices::~BridgeNotices() {
    {
        std::lock_guard lock(link_->mutex);
        link_->owner = nullptr;
    }
    // After this the link is no longer reached.
    if (listener_) Functions().stop(listener_);
}

BridgesFollowSleep::BridgesFollowSleep() {
    if (Functions().followSleep) follower_ = Functions().followSleep();
}

BridgesFollowSleep::~BridgesFollowSleep() {
    if (follower_) Functions().endFollowing(follower_);
}

}  // namespace murmex::ui
