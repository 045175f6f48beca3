// One Murmex PLUS per session: the first start owns the session bus name
// "MurmexPLUS.Document" (object "/", the document's interface) or, without
// a session bus, the local server "MURMEX_PLUS"; a later start hands its
// arguments to it and ends.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <functional>

namespace murmex::ui {

class CMainFrame;

inline constexpr const char* kDocumentService = "MurmexPLUS.Document";
inline constexpr const char* kLocalServerName = "MURMEX_PLUS";

// The document as the session bus shows it.
class DocumentAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "MurmexPLUS.Document")
    Q_PROPERTY(QString CurrentFolder READ CurrentFolder)
    Q_PROPERTY(bool Connected READ Connected)
public:
    DocumentAdaptor(CMainFrame* frame, std::function<void(const QStringList&)> activate);
    QString CurrentFolder() const;
    bool Connected() const;

public slots:
    void Activate(const QStringList& arguments);

private:
    CMainFrame* frame_;
    std::function<void(const QStringList&)> activate_;
};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // True when another instance took the arguments: this one should end.
    static bool HandOver(const QStringList& arguments);
    // Takes the name (or the local server) for `frame`; activate runs with
    // the arguments of every later start.
    SingleInstance(CMainFrame* frame, std::function<void(const QStringList&)> activate);

private:
    QLocalServer server_;
    std::function<void(const QStringList&)> activate_;
};

}  // namespace murmex::ui
