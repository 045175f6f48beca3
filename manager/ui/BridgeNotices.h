// Card bridges plugged in or pulled out, as the device manager hears of them
// on its own thread, told on the thread this object lives on.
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

}  // namespace murmex::ui
