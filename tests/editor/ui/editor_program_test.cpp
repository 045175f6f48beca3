// MurmexEditor from a shell: --version and --help, usage errors, and a
// missing vexdll.dll, each with its exit status and what it prints.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "WavFiles.h"

namespace {

// The bytes after a WAV file's "data" chunk header.
std::vector<std::uint8_t> Samples(const std::vector<std::uint8_t>& file) {
    // The first "data" anywhere in the file is taken; fewer than 8 bytes from it to the end,
    // including no match (at == end), gives an empty result. The 8 skips the four-byte tag and the
    // four-byte chunk size.
    const char tag[] = "data";
    const auto at = std::search(file.begin(), file.end(), tag, tag + 4);
    if (file.end() - at < 8) return {};
    return {at + 8, file.end()};
}

}  // namespace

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
        // Usage errors exit with 2, a file that fails to open with 1, and a missing library with
        // 3; each names its cause on stderr.
        QTest::newRow("unknown option") << QStringList{"--loud"} << false << 2 << "" << "unknown option --loud";
        QTest::newRow("two files") << QStringList{"a.wav", "b.wav"} << false << 2 << "" << "one file at most";
        QTest::newRow("keys without a file") << QStringList{"--keys", "Right"} << false << 2 << "" << "need FILE.wav";
        QTest::newRow("a file that does not open") << QStringList{"--keys", "Right", "/nonexistent/voice.wav"} << false << 1
                                                   << "" << "/nonexistent/voice.wav";
        QTest::newRow("no vexdll.dll") << QStringList{"a.wav"} << true << 3 << "" << "vexdll.dll";
    }
    void ExitStatusesAndWhatTheProgramSays() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, withoutLibrary);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // An empty scratch folder, used as the program folder only in the row without the library.
        QTemporaryDir empty;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the program folder pointed at an empty directory there is no vexdll.dll to load,
        // and the program must say so and exit with 3.
        if (withoutLibrary) env.insert("MURMEX_PROGRAM_DIR", empty.path() + "/");
        // The offscreen platform lets the program create its window with no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(MURMEX_BIN_DIR "/MurmexEditor", arguments);
        // A hang fails the row after 20 seconds instead of blocking the test run.
        QVERIFY(program.waitForFinished(20000));
        // A crash would show as CrashExit, whatever the exit code.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        const QString stdoutText = QString::fromUtf8(program.readAllStandardOutput());
        const QString stderrText = QString::fromUtf8(program.readAllStandardError());
        // An empty expected stdout means nothing at all may be printed; otherwise containment is
        // enough, so the help row passes on its first line alone.
        QVERIFY2(out.isEmpty() ? stdoutText.isEmpty() : stdoutText.contains(out), qPrintable(stdoutText));
        QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
    }

    // Unattended: the window's own keys select three seconds from the
    // third on and cut them; Save As writes the rest.
    void KeysAndSaveAsCutAStretchWithoutAUser() {
        QTemporaryDir dir;
        const std::string in = dir.filePath("voice.wav").toStdString(), out = dir.filePath("cut.wav").toStdString();
        // 80000 bytes of 8000 Hz 8-bit sound is ten seconds; Right puts the caret at 24000 (three
        // seconds) and Shift+Right extends the selection to 48000.
        murmex::test::WriteTone8Wav(in, 8000, 80000);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(MURMEX_BIN_DIR "/MurmexEditor",
                      {"--keys", "Right,Shift+Right,Ctrl+X", "--save-as", QString::fromStdString(out), QString::fromStdString(in)});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        // 80000 - (48000 - 24000) = 56000 bytes are left after the cut.
        QVERIFY(QString(program.readAllStandardOutput()).contains("Ctrl+X: bytes 24000-48000 of 80000 -> 56000 bytes"));
        // Only the samples are compared, so the header of the saved file need not match the
        // input's byte for byte.
        auto sound = Samples(murmex::test::ReadAll(in));
        sound.erase(sound.begin() + 24000, sound.begin() + 48000);
        QVERIFY(Samples(murmex::test::ReadAll(out)) == sound);
    }
};

// The test shows no window itself; the editor runs in its own process on the offscreen platform.
QTEST_GUILESS_MAIN(EditorProgramTest)
#include "editor_program_test.moc"
