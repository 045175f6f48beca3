/*
 * Keeps one instance per session, over the session bus when one is connected and otherwise over a
 * named local socket. HandOver runs in a new start, sends the arguments and reports whether a
 * running instance took them. The constructor runs in the first instance and claims the name, so
 * that each later start's arguments reach the activate callback.
 */
#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDataStream>
#include <QFile>
#include <QLocalSocket>

#include "CMainFrame.h"

namespace murmex::ui {

namespace {

constexpr int kHandOverMs = 3000;
// Larger payloads make the connection abort rather than being buffered.
constexpr qint64 kMaxMessageBytes = 1 << 20;  // arguments, not data: anything larger is not ours

}  // namespace

DocumentAdaptor::DocumentAdaptor(CMainFrame* frame, std::function<void(const QStringList&)> activate)
    : QDBusAbstractAdaptor(frame), frame_(frame), activate_(std::move(activate)) {}

QString DocumentAdaptor::CurrentFolder() const { return QFile::decodeName(frame_->CurrentFolder()); }

bool DocumentAdaptor::Connected() const { return frame_->IsConnected(); }

void DocumentAdaptor::Activate(const QStringList& arguments) { activate_(arguments); }

// The transport depends on whether the session bus is connected, so both instances must agree on
// it for a hand-over to reach the other.
bool SingleInstance::HandOver(const QStringList& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // No owner of the name means no running instance, and the caller goes on to start.
        if (!bus.interface()->isServiceRegistered(kDocumentService)) return false;
        QDBusMessage call = QDBusMessage::createMethodCall(kDocumentService, "/", kDocumentService, "Activate");
        call << arguments;
        // Success only when Activate replies within 3 seconds, and an error reply or a timeout
        // counts as failure.
        return bus.call(call, QDBus::Block, kHandOverMs).type() == QDBusMessage::ReplyMessage;
    }
    QLocalSocket socket;
    socket.connectToServer(kLocalServerName);
    if (!socket.waitForConnected(kHandOverMs)) return false;
    QDataStream out(&socket);
    out << arguments;
    socket.flush();
    // Also succeeds if the data left the buffer before the wait began.
    return socket.waitForBytesWritten(kHandOverMs) || socket.bytesToWrite() == 0;
}

SingleInstance::SingleInstance(CMainFrame* frame, std::function<void(const QStringList&)> activate)
    : QObject(frame), activate_(std::move(activate)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The adaptor is parented to the frame, and registering "/" with ExportAdaptors publishes
        // its properties and its Activate slot.
        new DocumentAdaptor(frame, activate_);
        bus.registerObject("/", frame, QDBusConnection::ExportAdaptors);
        bus.registerService(kDocumentService);
        return;
    }
    // A server left behind by a crashed instance would refuse the name.
    QLocalServer::removeServer(kLocalServerName);
    server_.listen(kLocalServerName);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // The size is checked before parsing, so an oversized or foreign stream is dropped
                // at once.
                if (socket->bytesAvailable() > kMaxMessageBytes) {
                    socket->abort();
                    return;
                }
                QDataStream in(socket);
                // The transaction rolls back a partial read, so the list is parsed again once more
                // bytes arrive.
                in.startTransaction();
                QStringList arguments;
                in >> arguments;
                if (!in.commitTransaction()) return;  // wait for the rest
                activate_(arguments);
            });
        }
    });
}

}  // namespace murmex::ui
