/*
 * Counts Hold and Release calls per bus client and watches each holding client for leaving the
 * bus. A client that leaves loses all its holds at once through Drop. LastReleased is emitted
 * whenever a drop leaves no client holding.
 */
#include "PlayerAutomation.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace murmex::player {

namespace {
const QString kService = QStringLiteral("MXDPlayer.Application");
const QString kPath = QStringLiteral("/Application");
}  // namespace

PlayerAutomation::PlayerAutomation() {
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& client) { Drop(client, holds_.value(client)); });
}

bool PlayerAutomation::Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    watcher_.setConnection(bus);
    return bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots) && bus.registerService(kService);
}

void PlayerAutomation::Hold() {
    // Outside a bus call the client is the empty name, which is counted but never watched.
    const QString client = calledFromDBus() ? message().service() : QString();
    if (!holds_.contains(client) && !client.isEmpty()) watcher_.addWatchedService(client);
    ++holds_[client];
}

void PlayerAutomation::Release() {
    const QString client = calledFromDBus() ? message().service() : QString();
    if (holds_.contains(client)) Drop(client, 1);
}

void PlayerAutomation::Drop(const QString& client, int count) {
    if (!holds_.contains(client)) return;
    // Release takes one hold; the watcher passes the whole count, so the entry always goes.
    if ((holds_[client] -= count) <= 0) {
        holds_.remove(client);
        watcher_.removeWatchedService(client);
    }
    if (holds_.isEmpty()) emit LastReleased();
}

}  // namespace murmex::player
