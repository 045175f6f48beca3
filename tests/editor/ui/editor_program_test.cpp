// MurmexEditor from a shell: --version and --help, usage errors, and a
// missing vexdll.dll, each with its exit status and what it prints.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class EditorProgramTest : public QObject {
    Q_OBJECT
private slots:
    void ExitStatusesAndWhatTheProgramSays_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("withoutLibrary");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("version") << QStringList{"--version"} << false << 0 << "Murmex Editor Ver 4.0.102\n" << "";
        QTest::newRow("help") << QStringList{"--help"} << false << 0 << "usage: MurmexEditor [FILE.wav]" << "";
        QTest::newRow("unknown option") << QStringList{"--loud"} << false << 2 << "" << "unknown option --loud";
        QTest::newRow("two files") << QStringList{"a.wav", "b.wav"} << false << 2 << "" << "one file at most";
        QTest::newRow("no vexdll.dll") << QStringList{"a.wav"} << true << 3 << "" << "vexdll.dll";
    }
    void ExitStatusesAndWhatTheProgramSays() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withoutLibrary);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir empty;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (withoutLibrary) env.insert("MURMEX_PROGRAM_DIR", empty.path() + "/");
        program.setProcessEnvironment(env);
        program.start(MURMEX_BIN_DIR "/MurmexEditor", arguments);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        const QString stdoutText = QString::fromUtf8(program.readAllStandardOutput());
        const QString stderrText = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(out.isEmpty() ? stdoutText.isEmpty() : stdoutText.contains(out), qPrintable(stdoutText));
        QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
    }
};

QTEST_GUILESS_MAIN(EditorProgramTest)
#include "editor_program_test.moc"
