// Qt's widgets and clipboard live on the GUI thread; the library may call
// from any thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace murmex::legacy::qthost {

// Runs work on the GUI thread and waits for it; false without an application.
template <typename Work>
bool OnGuiThread(Work&& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (QThread::currentThread() == app->thread()) {
        work();
    } else {
        QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
    }
    return true;
}

}  // namespace murmex::legacy::qthost
