// The program as started from a shell: exit codes of --help, --version and
// usage errors, and a second start that hands its folder to the first over
// the session bus (or the local server without one) and ends with 0.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "UiTestSupport.h"

using namespace murmex;

namespace {

// The binary is found through MURMEX_BIN_DIR in the test's environment.
QString Program() { return qEnvironmentVariable("MURMEX_BIN_DIR") + "/MurmexPLUS"; }

struct Run {
    int code;
    QByteArray out;
    QByteArray err;
};

// Waits up to 15 s for the process. A run that does not exit normally reports code -1, which
// matches neither 0 nor 2.
Run RunToEnd(const QStringList& arguments, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(Program(), arguments);
    p.waitForFinished(15000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    // Help and version exit 0 and write to stdout; usage errors exit 2 and write a "MurmexPLUS: "
    // message to stderr. An empty expected prefix places no demand on that stream.
    void ExitCodes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("stdoutStart");
        QTest::addColumn<QByteArray>("stderrStart");
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("Usage: MurmexPLUS") << QByteArray();
        QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("MurmexPLUS ") << QByteArray();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray() << QByteArray("MurmexPLUS: unknown option");
        QTest::newRow("image without file") << QStringList{"--image"} << 2 << QByteArray() << QByteArray("MurmexPLUS: --image needs");
        QTest::newRow("two paths") << QStringList{"a", "b"} << 2 << QByteArray() << QByteArray("MurmexPLUS: more than one PATH");
    }
    void ExitCodes() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QByteArray, stdoutStart);
        QFETCH(QByteArray, stderrStart);
        const Run run = RunToEnd(arguments);
        QCOMPARE(run.code, code);
        // On failure the whole stream is printed.
        QVERIFY2(run.out.startsWith(stdoutStart), run.out.constData());
        QVERIFY2(run.err.startsWith(stderrStart), run.err.constData());
    }

    // The first instance opens one folder; a second start with another folder must exit 0, the
    // first must switch to that folder, and it must keep running.
    void ASecondStartHandsItsFolderToTheFirst() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) QSKIP("no session bus (run under dbus-run-session)");
        test::TempDir first, second;
        QProcess running;
        running.start(Program(), {QString::fromStdString(first.Path())});
        // Up to 10 s for the first instance to register its bus name.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered("MurmexPLUS.Document"), 10000);
        QDBusInterface document("MurmexPLUS.Document", "/", "MurmexPLUS.Document", bus);
        // The CurrentFolder property is compared in Folder() form, with its trailing slash.
        QTRY_COMPARE(document.property("CurrentFolder").toString(), QString::fromStdString(first.Folder()));
        QCOMPARE(document.property("Connected").toBool(), false);

        QCOMPARE(RunToEnd({QString::fromStdString(second.Path())}).code, 0);
        QTRY_COMPARE(document.property("CurrentFolder").toString(), QString::fromStdString(second.Folder()));
        QCOMPARE(running.state(), QProcess::Running);
        running.terminate();
        QVERIFY(running.waitForFinished(5000));
    }

    // --image with a card image plus a folder must end with the Connected property true.
    void ImageAtStartConnects() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) QSKIP("no session bus (run under dbus-run-session)");
        test::CardWithMessages card(0xFF000021, 1);
        QProcess running;
        running.start(Program(), {"--image", QString::fromStdString(card.image), QString::fromStdString(card.dir.Path())});
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered("MurmexPLUS.Document"), 10000);
        QDBusInterface document("MurmexPLUS.Document", "/", "MurmexPLUS.Document", bus);
        QTRY_VERIFY(document.property("Connected").toBool());
        running.terminate();
        QVERIFY(running.waitForFinished(5000));
    }

    // An unreachable bus address leaves no session bus. TMPDIR points into the first folder, so
    // the server's socket file MURMEX_PLUS appears there, and the wait for that file is a wait for
    // the server to be listening.
    void WithoutABusTheLocalServerTakesTheArguments() {
        test::TempDir first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        env.insert("TMPDIR", QString::fromStdString(first.Path()));  // the server's socket lives here
        QProcess running;
        running.setProcessEnvironment(env);
        running.start(Program(), {QString::fromStdString(first.Path())});
        QVERIFY(running.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(first.File("MURMEX_PLUS"))), 10000);
        // The second start gets the same environment, so it finds the same socket and exits 0.
        QCOMPARE(RunToEnd({QString::fromStdString(first.Path())}, env).code, 0);
        QCOMPARE(running.state(), QProcess::Running);
        running.terminate();
        QVERIFY(running.waitForFinished(5000));
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
