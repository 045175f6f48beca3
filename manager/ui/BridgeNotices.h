// Card bridges plugged in or pulled out, as the device manager hears of them
// on its own thread, told on the thread this object lives on; and the
// bridges following the system into sleep while the program runs. Both come
// from the bridge module in the program directory; without it, neither.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

namespace murmex::ui {

class BridgeNotices : public QObject {
    Q_OBJECT
public:
    explicit BridgeNotices(QObject* parent = nullptr);
    ~BridgeNotices() override;

signals:
    void Arrived();
    // Pulled out or ejected.
    void Removed();

private:
    struct Link;
    std::shared_ptr<Link> link_;
    std::uint64_t listener_ = 0;
};

// While it lives, the bridges are put to sleep before the system sleeps and
// woken with it.
class BridgesFollowSleep {
public:
    BridgesFollowSleep();
    ~BridgesFollowSleep();
    BridgesFollowSleep(const BridgesFollowSleep&) = delete;
    BridgesFollowSleep& operator=(const BridgesFollowSleep&) = delete;

private:
    void* follower_ = nullptr;
};

}  // namespace murmex::ui
