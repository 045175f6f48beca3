// The player's automation name on the session bus: "MXDPlayer.Application"
// with object /Application and only Hold() and Release(), each standing for
// a client's reference. A client that leaves the bus drops its holds.
#pragma once

#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QHash>
#include <QObject>

namespace murmex::player {

class PlayerAutomation : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "MXDPlayer.Application")
public:
    PlayerAutomation();
    // Takes the name and exports the object; false when there is no bus or
    // the name is taken.
    bool Register();
    bool Held() const { return !holds_.isEmpty(); }

public slots:
    Q_SCRIPTABLE void Hold();
    Q_SCRIPTABLE void Release();

signals:
    void LastReleased();

private:
    void Drop(const QString& client, int count);

    QHash<QString, int> holds_;  // per client on the bus
    QDBusServiceWatcher watcher_;
};

}  // namespace murmex::player
