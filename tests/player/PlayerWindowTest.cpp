// The player's window on the offscreen platform with the virtual sound
// device: the command line, the commands and the buttons they leave, Repeat's
// check, About's pause and resume, dragging and clicking the position, the
// keys, what is kept between runs, the frame statistics chord, device
// errors, the accessibility tree, and the program itself playing a file
// unattended into a capture.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <signal.h>

#include "PlayerCommandLine.h"
#include "PlayerTranslations.h"
#include "PlayerWindow.h"
#include "WaveClock.h"
#include "Texts.h"

using namespace murmex::player;

namespace {

const QString kBin = QStringLiteral(MURMEX_BIN_DIR);

// A translation takes the arguments of its source: Qt's %1, %2 in any
// order, or printf's conversions one by one (the statistics formats).
bool SameArguments(const QString& source, const QString& translation) {
    static const QRegularExpression qtArgument("%[1-9][0-9]?");
    const auto arguments = [](const QString& text) {
        QStringList found;
        for (const auto& match : qtArgument.globalMatch(text)) found << match.captured();
        found.sort();
        return found;
    };
    if (!arguments(source).isEmpty()) return arguments(source) == arguments(translation);
    return murmex::SameConversions(source.toStdString(), translation.toStdString());
}

// Answers every modal box or file dialog as it opens: boxes with OK after
// `onBox` has looked at the window state, file dialogs with Cancel.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() {
        connect(&timer_, &QTimer::timeout, this, &BoxAnswerer::Answer);
        timer_.start(10);
    }
    QStringList captions;
    QStringList texts;
    int fileDialogs = 0;
    std::function<void()> onBox;
    std::function<void(QFileDialog*)> onFileDialog;  // unset: Cancel

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            captions << box->windowTitle();
            texts << box->text();
            if (onBox) onBox();
            box->accept();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            ++fileDialogs;
            if (onFileDialog) onFileDialog(dialog);
            else dialog->reject();
        }
    }
    QTimer timer_;
};

struct Buttons {
    bool play, pause, stop;
    bool operator==(const Buttons&) const = default;
};

}  // namespace

class PlayerWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString speech_;  // an MXD file of the speech fixture

    Buttons ButtonsOf(PlayerWindow& w) {
        return {w.findChild<QPushButton*>("play")->isEnabled(), w.findChild<QPushButton*>("pause")->isEnabled(),
                w.findChild<QPushButton*>("stop")->isEnabled()};
    }
    static void Trigger(PlayerWindow& w, const char* action) { w.findChild<QAction*>(action)->trigger(); }
    QString TimeText(PlayerWindow& w) { return w.findChild<QLineEdit*>("time")->text(); }

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write a fixture");
        f.write(bytes);
        return f.fileName();
    }

    static QByteArray WavData(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray all = f.readAll();
        const int at = all.indexOf("data");
        return at < 0 ? QByteArray() : all.mid(at + 8);
    }

    // programDir, when given, stands for the program's own directory.
    static int RunPlayer(const QStringList& arguments, const QString& audio, QString* errors = nullptr,
                         const QString& programDir = QString()) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MURMEX_AUDIO", audio);
        if (!programDir.isEmpty()) env.insert("MURMEX_PROGRAM_DIR", programDir);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return Finish(p, env, kBin + "/MXDPlayer", arguments, errors);
    }

    // The player started by the shell, which passes `rawPath` as the bytes
    // printf makes of it (octal escapes), under a locale.
    static int RunPlayerOnRawPath(const QByteArray& rawPath, const QString& locale, const QString& audio) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MURMEX_AUDIO", audio);
        env.insert("LC_ALL", locale);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return Finish(p, env, "sh",
                      {"-c", "exec \"$0\" --exit-at-end \"$(printf \"$1\")\"", kBin + "/MXDPlayer",
                       QString::fromLatin1(rawPath)},
                      nullptr);
    }

    static int Finish(QProcess& p, const QProcessEnvironment& env, const QString& program,
                      const QStringList& arguments, QString* errors) {
        p.setProcessEnvironment(env);
        p.start(program, arguments);
        if (!p.waitForFinished(60000)) return -1;
        if (errors) *errors = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QByteArray Decoded(const QString& mxd) {
        const QString decoded = dir_.filePath("decoded.wav");
        QProcess convert;
        convert.start(kBin + "/murmex", {"convert", mxd, decoded, "--yes"});
        convert.waitForFinished(60000);
        return WavData(decoded);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The settings of this test and of the players it starts are its own
        // (also when another run of it goes on at the same time).
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath("config")));
        QVERIFY(QSettings("Murmex", "MXDPlayer").fileName().startsWith(dir_.path()));
        speech_ = dir_.filePath("speech sample.mxd");
        QProcess convert;
        convert.start(kBin + "/murmex", {"convert", MURMEX_FIXTURE_DIR "/speech-7221.wav", speech_});
        QVERIFY2(convert.waitForFinished(60000), qPrintable(convert.errorString()));
        QCOMPARE(convert.exitCode(), 0);
        qputenv("MURMEX_AUDIO", "virtual:fast");
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("volume");  // -1: not given
        QTest::addColumn<bool>("play");
        using A = PlayerCommandLine::Action;
        QTest::newRow("empty") << QStringList{} << int(A::Run) << "" << -1 << false;
        QTest::newRow("words joined, quotes kept")
            << QStringList{"\"My", "  ", "voice.mxd\""} << int(A::Run) << "\"My    voice.mxd\"" << -1 << false;
        QTest::newRow("options then path") << QStringList{"--play", "--volume", "0", "a.mxd"} << int(A::Run) << "a.mxd"
                                           << 0 << true;
        QTest::newRow("options after the path are path") << QStringList{"a", "--play"} << int(A::Run) << "a --play"
                                                          << -1 << false;
        QTest::newRow("double dash") << QStringList{"--", "--play"} << int(A::Run) << "--play" << -1 << false;
        QTest::newRow("volume top") << QStringList{"--volume", "32767"} << int(A::Run) << "" << 32767 << false;
        QTest::newRow("volume too big") << QStringList{"--volume", "32768"} << int(A::UsageError) << "" << -1 << false;
        QTest::newRow("volume negative") << QStringList{"--volume", "-1"} << int(A::UsageError) << "" << -1 << false;
        QTest::newRow("volume not a number") << QStringList{"--volume", "12x"} << int(A::UsageError) << "" << -1 << false;
        QTest::newRow("volume missing") << QStringList{"--volume"} << int(A::UsageError) << "" << -1 << false;
        QTest::newRow("unknown option") << QStringList{"--loud"} << int(A::UsageError) << "" << -1 << false;
        QTest::newRow("help") << QStringList{"--help"} << int(A::Help) << "" << -1 << false;
        QTest::newRow("version") << QStringList{"--version"} << int(A::Version) << "" << -1 << false;
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, path);
        QFETCH(int, volume);
        QFETCH(bool, play);
        std::vector<std::string> words;
        for (const QString& a : arguments) words.push_back(a.toStdString());
        const PlayerCommandLine line = ParsePlayerCommandLine(words);
        QCOMPARE(int(line.action), action);
        if (line.action != PlayerCommandLine::Action::Run) return;
        QCOMPARE(QString::fromStdString(line.path), path);
        QCOMPARE(line.volume.value_or(-1), volume);
        QCOMPARE(line.play, play);
    }

    // Every command leaves the buttons as the engine's state says; Open and
    // Exit stop first.
    void commandsAndButtons() {
        BoxAnswerer user;
        PlayerWindow w;
        w.show();
        QCOMPARE(ButtonsOf(w), (Buttons{false, false, false}));
        QCOMPARE(TimeText(w), QString("0:00:00 / 0:00:00"));
        QVERIFY(w.OpenPath(speech_));
        QCOMPARE(w.windowTitle(), speech_ + " - MXDPlayer");
        QCOMPARE(ButtonsOf(w), (Buttons{true, false, false}));
        QVERIFY(TimeText(w).startsWith("0:00:00 / 0:00:"));
        QTest::mouseClick(w.findChild<QPushButton*>("play"), Qt::LeftButton);
        QCOMPARE(w.Engine().State(), Transport::Playing);
        QCOMPARE(ButtonsOf(w), (Buttons{false, true, true}));
        QTest::mouseClick(w.findChild<QPushButton*>("pause"), Qt::LeftButton);
        QCOMPARE(w.Engine().State(), Transport::Paused);
        QCOMPARE(ButtonsOf(w), (Buttons{true, false, true}));
        QTest::mouseClick(w.findChild<QPushButton*>("stop"), Qt::LeftButton);
        QCOMPARE(w.Engine().State(), Transport::Stopped);
        QCOMPARE(ButtonsOf(w), (Buttons{true, false, false}));
        QCOMPARE(w.Engine().PcmBeforePosition(), 0u);

        w.PlayCommand();
        Trigger(w, "open");  // the dialog is cancelled
        QCOMPARE(user.fileDialogs, 1);
        QCOMPARE(w.Engine().State(), Transport::Stopped);
        QCOMPARE(ButtonsOf(w), (Buttons{true, false, false}));

        w.PlayCommand();
        Trigger(w, "exit");
        QCOMPARE(w.Engine().State(), Transport::Stopped);
        QVERIFY(!w.isVisible());
        QVERIFY(user.texts.isEmpty());
    }

    // Missing files and files that are no MXD file are named in a box, and
    // the window stays as it was.
    void badFiles() {
        BoxAnswerer user;
        PlayerWindow w;
        w.show();
        QVERIFY(!w.OpenPath(dir_.filePath("nothing here.mxd")));
        QCOMPARE(user.texts, QStringList{"File can not found : " + dir_.filePath("nothing here.mxd")});
        QVERIFY(!w.OpenPath(dir_.path()));  // a folder
        QCOMPARE(user.texts.size(), 2);
        const QByteArray magic = [&] {
            QFile f(speech_);
            f.open(QIODevice::ReadOnly);
            return f.read(4);
        }();
        for (const QByteArray& bytes : {magic, QByteArray("NOPE1234567890"), QByteArray()}) {
            user.texts.clear();
            const QString refused = WriteFile("refused.mxd", bytes);
            QVERIFY(!w.OpenPath(refused));
            QCOMPARE(user.texts, QStringList{"This is not an MXD file : " + refused});
            QCOMPARE(ButtonsOf(w), (Buttons{false, false, false}));
        }
        QCOMPARE(w.windowTitle(), QString("MXDPlayer"));
    }

    void repeatCheck() {
        PlayerWindow w;
        auto* repeat = w.findChild<QAction*>("repeat");
        QVERIFY(!repeat->isChecked());
        for (bool on : {true, false, true}) {
            repeat->trigger();
            QCOMPARE(repeat->isChecked(), on);
            QCOMPARE(w.Engine().Repeat(), on);
        }
    }

    // About pauses what plays and resumes it when closed; stopped stays
    // stopped.
    void aboutPausesAndResumes() {
        BoxAnswerer user;
        PlayerWindow w;
        w.show();
        QVERIFY(w.OpenPath(speech_));
        Transport during = Transport::Empty;
        user.onBox = [&] { during = w.Engine().State(); };
        w.PlayCommand();
        Trigger(w, "about");
        QCOMPARE(during, Transport::Paused);
        QCOMPARE(w.Engine().State(), Transport::Playing);
        QCOMPARE(user.captions, QStringList{"About MXDPlayer"});
        QVERIFY(user.texts.value(0).startsWith("MXDPlayer version 1,"));
        w.PauseCommand();  // paused by the user: it stays paused
        Trigger(w, "about");
        QCOMPARE(during, Transport::Paused);
        QCOMPARE(w.Engine().State(), Transport::Paused);
        w.StopCommand();
        Trigger(w, "about");
        QCOMPARE(during, Transport::Stopped);
        QCOMPARE(w.Engine().State(), Transport::Stopped);
    }

    // Dragging shows the time under the thumb and seeks on release; keys
    // seek at once; the display's own moves seek nothing.
    void positionSlider() {
        PlayerWindow w;
        w.show();
        QVERIFY(w.OpenPath(speech_));
        auto* position = w.findChild<QSlider*>("position");
        const std::uint64_t total = w.Engine().TotalSeconds();
        QVERIFY(total >= 2);

        w.ShowTime("0:00:01 / 0:00:05", 2500);  // a display update
        QCOMPARE(w.Engine().PcmBeforePosition(), 0u);

        w.PlayCommand();
        position->setSliderDown(true);
        position->setSliderPosition(5000);
        QCOMPARE(w.Engine().State(), Transport::Paused);
        QCOMPARE(TimeText(w), QString::fromStdString(murmex::player::TimeText(total / 2, total)));
        QVERIFY(w.Dragging());
        position->setSliderDown(false);  // released
        QCOMPARE(w.Engine().State(), Transport::Playing);
        QVERIFY(w.Engine().PcmBeforePosition() >= PcmAtSlider(5000, w.Engine().TotalPcmBytes()) - 2 * 14444);

        w.StopCommand();
        position->setFocus();
        QTest::keyClick(position, Qt::Key_End);
        QCOMPARE(w.Engine().State(), Transport::Stopped);
        QVERIFY(w.Engine().PcmBeforePosition() > 0);
    }

    // Every key leaves the thumb, the time (shown and read by assistive
    // tools) and the buttons agreeing. Space and Left/Right work wherever
    // the focus is, except that a focused button takes Space as its click.
    // The file is 80 s of one-frame silence runs, so every 320 bytes is a
    // place to seek to; the clock stands still, so nothing moves on its own.
    void keysOnThePlayer() {
        QByteArray frames;
        for (int i = 0; i < 3611; ++i) frames += QByteArray("\xE0\x00", 2);
        const QString eighty = WriteFile("eighty seconds.mxd", "MXDS" + frames);
        qputenv("MURMEX_AUDIO", "virtual");
        murmex::wave::clock::Hold();
        const auto restore = qScopeGuard([] {
            murmex::wave::clock::Release();
            qputenv("MURMEX_AUDIO", "virtual:fast");
        });
        PlayerWindow w;
        w.show();
        QVERIFY(w.OpenPath(eighty));
        auto* position = w.findChild<QSlider*>("position");
        auto* volume = w.findChild<QSlider*>("volume");
        const int volumeBefore = volume->value();
        const Buttons stopped{true, false, false}, playing{false, true, true}, paused{true, false, true};
        const struct {
            const char* focus;
            Qt::Key key;
            int thumb;
            const char* time;
            Buttons buttons;
        } rows[] = {
            {"position", Qt::Key_End, 10000, "0:01:20", stopped},
            {"position", Qt::Key_Home, 0, "0:00:00", stopped},
            {"position", Qt::Key_PageUp, 500, "0:00:03", stopped},
            {"position", Qt::Key_Space, 500, "0:00:03", playing},
            {"position", Qt::Key_PageUp, 1000, "0:00:07", playing},
            {"position", Qt::Key_Right, 1622, "0:00:12", playing},
            {"position", Qt::Key_Left, 996, "0:00:07", playing},
            {"position", Qt::Key_Up, 1621, "0:00:12", playing},
            {"position", Qt::Key_PageDown, 1121, "0:00:08", playing},
            {"position", Qt::Key_End, 10000, "0:01:20", stopped},
            {"position", Qt::Key_Space, 0, "0:00:00", playing},  // from the start again
            {"position", Qt::Key_Space, 0, "0:00:00", paused},
            {"stop", Qt::Key_Space, 0, "0:00:00", stopped},  // the button's own click
            {"time", Qt::Key_Right, 623, "0:00:04", stopped},
            {"volume", Qt::Key_Right, 1246, "0:00:09", stopped},
            {"volume", Qt::Key_Left, 620, "0:00:04", stopped},
            {"time", Qt::Key_Space, 620, "0:00:04", playing},
            {"stop", Qt::Key_Left, 0, "0:00:00", playing},
            {"pause", Qt::Key_Space, 0, "0:00:00", paused},
        };
        QAccessibleInterface* readPosition = QAccessible::queryAccessibleInterface(position);
        for (const auto& row : rows) {
            const QString step = QString("%1 on %2").arg(QKeySequence(row.key).toString(), row.focus);
            QTest::keyClick(w.findChild<QWidget*>(row.focus), row.key);
            QVERIFY2(position->value() == row.thumb, qPrintable(step + QString(": thumb %1").arg(position->value())));
            QCOMPARE(TimeText(w), QString(row.time) + " / 0:01:20");
            QCOMPARE(readPosition->text(QAccessible::Value), TimeText(w));
            QVERIFY2(ButtonsOf(w) == row.buttons, qPrintable(step));
        }
        // After Alt alone the menu bar has the keys: its arrows walk the menus.
        QTest::keyClick(&w, Qt::Key_Alt);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.menuBar()));
        QTest::keyClick(w.menuBar(), Qt::Key_Right);
        QCOMPARE(position->value(), 0);
        QTest::keyClick(w.menuBar(), Qt::Key_Alt);
        QCOMPARE(volume->value(), volumeBefore);
        w.StopCommand();
    }

    // A left click on the position bar takes the thumb there (not a page
    // towards it), shows that time while held and plays from there.
    void clickOnThePositionBar() {
        PlayerWindow w;
        w.resize(400, w.sizeHint().height());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.OpenPath(speech_));
        auto* position = w.findChild<QSlider*>("position");
        const QPoint threeQuarters(position->width() * 3 / 4, position->height() / 2);
        QTest::mousePress(position, Qt::LeftButton, {}, threeQuarters);
        QVERIFY2(position->value() > 6000 && position->value() < 9000, qPrintable(QString::number(position->value())));
        QCOMPARE(TimeText(w), QString::fromStdString(w.Engine().TimeDisplay()));
        QTest::mouseRelease(position, Qt::LeftButton, {}, threeQuarters);
        QVERIFY(w.Engine().PcmBeforePosition() >= PcmAtSlider(6000, w.Engine().TotalPcmBytes()));
    }

    // The volume the user sets and the folder of the last opened file are
    // there in the next window; a volume for one run is not kept.
    void keptBetweenRuns() {
        const auto forget = qScopeGuard([] { QSettings("Murmex", "MXDPlayer").clear(); });
        QString shownFolder;
        BoxAnswerer user;
        user.onFileDialog = [&](QFileDialog* dialog) {
            shownFolder = dialog->directory().absolutePath();
            // Typed as a user would (a chosen file does not reach the name
            // box while it has the focus).
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(speech_);
            QCOMPARE(dialog->selectedFiles(), QStringList{speech_});
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        };
        {
            PlayerWindow w;
            auto* volume = w.findChild<QSlider*>("volume");
            QCOMPARE(volume->value(), kInitialVolumeSlider);
            QTest::keyClick(volume, Qt::Key_PageDown);
            Trigger(w, "open");
            QCOMPARE(w.windowTitle(), speech_ + " - MXDPlayer");
        }
        {
            PlayerWindow w;
            auto* volume = w.findChild<QSlider*>("volume");
            QCOMPARE(volume->value(), kInitialVolumeSlider - 256);
            QCOMPARE(w.Engine().Boost(), kDefaultBoost - 1);
            Trigger(w, "open");
            QCOMPARE(shownFolder, QFileInfo(speech_).absolutePath());
            // A drag is kept where it is let go.
            volume->setSliderDown(true);
            volume->setValue(0x2000);
            volume->setSliderDown(false);
        }
        {
            PlayerWindow w;
            QCOMPARE(w.findChild<QSlider*>("volume")->value(), 0x2000);
            w.SetVolumeSlider(0);
        }
        PlayerWindow w;
        QCOMPARE(w.findChild<QSlider*>("volume")->value(), 0x2000);
    }

    // At the window's smallest the time display still shows its whole text.
    void timeFitsTheSmallestWindow() {
        PlayerWindow w;
        w.show();
        QVERIFY(w.OpenPath(speech_));
        w.resize(1, 1);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* time = w.findChild<QLineEdit*>("time");
        const int textWidth = time->fontMetrics().horizontalAdvance(time->text());
        QVERIFY2(time->width() >= textWidth + 5, qPrintable(QString("%1 < %2").arg(time->width()).arg(textWidth)));
    }

    // Play with all four modifiers shows the frame statistics, not sound.
    void statisticsChord() {
        BoxAnswerer user;
        PlayerWindow w;
        w.show();
        QVERIFY(w.OpenPath(speech_));
        QTest::mouseClick(w.findChild<QPushButton*>("play"), Qt::LeftButton,
                          Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QCOMPARE(w.Engine().State(), Transport::Playing);  // three are not the chord
        w.StopCommand();
        QTest::mouseClick(w.findChild<QPushButton*>("play"), Qt::LeftButton,
                          Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        QCOMPARE(w.Engine().State(), Transport::Stopped);
        QCOMPARE(user.texts.size(), 1);
        QVERIFY(user.texts[0].startsWith("Code 00 :"));
        QVERIFY(user.texts[0].contains("80h Code Count : "));
    }

    // A device that cannot open: one box under MMSYSTEM32 with the device's
    // text, a clean stop, and Play works once the device is back.
    void deviceErrorBox() {
        BoxAnswerer user;
        PlayerWindow w;
        w.show();
        QVERIFY(w.OpenPath(speech_));
        qputenv("MURMEX_AUDIO", "virtual:fast,fail=open");
        w.PlayCommand();
        qputenv("MURMEX_AUDIO", "virtual:fast");
        QCOMPARE(w.Engine().State(), Transport::Stopped);
        QTRY_COMPARE(user.captions, QStringList{"MMSYSTEM32"});
        QVERIFY(user.texts[0].contains("fail=open"));
        QCOMPARE(ButtonsOf(w), (Buttons{true, false, false}));
        w.PlayCommand();
        QCOMPARE(w.Engine().State(), Transport::Playing);
        w.StopCommand();
    }

    // While a client holds the player, close, Exit and Esc hide the window;
    // without a hold close closes.
    void hidingWhileHeld() {
        PlayerAutomation automation;
        PlayerWindow w;
        w.SetAutomation(&automation);
        QSignalSpy released(&automation, &PlayerAutomation::LastReleased);
        QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
        automation.Hold();
        for (auto leave : std::initializer_list<std::function<void()>>{
                 [&] { QVERIFY(!w.close()); /* refused: only hidden */ }, [&] { Trigger(w, "exit"); },
                 [&] { QTest::keyClick(&w, Qt::Key_Escape); }}) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            leave();
            QVERIFY(!w.isVisible());
            QCOMPARE(closed.size(), 0);  // hidden, not closed
        }
        w.show();
        automation.Release();
        QCOMPARE(released.size(), 1);
        QVERIFY(w.isVisible());  // shown: the last release does not end it
        QVERIFY(w.close());
    }

    // On a private session bus: a client's Hold starts the player from its
    // service file; a second automation start finds the name taken. Then,
    // in this process, a bus client's hold hides a closed window and the
    // client leaving the bus releases it.
    void automationOnTheBus() {
        if (qEnvironmentVariableIsEmpty("MURMEX_PRIVATE_SESSION_BUS"))
            QSKIP("runs on the private session bus of its own test");
        const QString name = "MXDPlayer.Application";
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        QDBusInterface started(name, "/Application", name, bus);
        QCOMPARE(started.call("Hold").type(), QDBusMessage::ReplyMessage);
        const QDBusReply<uint> pid = bus.interface()->servicePid(name);
        QVERIFY(pid.isValid());
        // Shown, the started player stays after the release; it is ended here.
        const auto end = qScopeGuard([&] { ::kill(static_cast<pid_t>(pid.value()), SIGTERM); });
        QString errors;  // unattended, so the failure shows no box
        QCOMPARE(RunPlayer({"--automation", "--exit-at-end"}, "virtual:fast", &errors), 1);
        QVERIFY2(errors.contains("MXDPlayer: OLE initialization failed."), qPrintable(errors));
        QCOMPARE(started.call("Release").type(), QDBusMessage::ReplyMessage);
        QVERIFY(bus.interface()->isServiceRegistered(name).value());
        QCOMPARE(::kill(static_cast<pid_t>(pid.value()), SIGTERM), 0);
        QTRY_VERIFY(!bus.interface()->isServiceRegistered(name).value());

        PlayerAutomation automation;
        QVERIFY(automation.Register());
        PlayerWindow w;
        w.SetAutomation(&automation);
        QSignalSpy released(&automation, &PlayerAutomation::LastReleased);
        {
            QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "holder");
            // Asynchronous: the player answers from this very thread.
            client.asyncCall(QDBusMessage::createMethodCall(name, "/Application", name, "Hold"));
            QTRY_VERIFY(automation.Held());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(!w.close());
            QVERIFY(!w.isVisible());
        }
        QDBusConnection::disconnectFromBus("holder");
        QTRY_COMPARE(released.size(), 1);
        QVERIFY(!automation.Held());
        bus.unregisterService(name);
    }

    void accessibilityTree() {
        PlayerWindow w;
        w.show();
        QVERIFY(w.OpenPath(speech_));
        QStringList unnamed;
        QStringList named;
        for (QWidget* c : w.findChildren<QWidget*>()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            if (!a || !c->isVisibleTo(&w)) continue;
            const QAccessible::Role role = a->role();
            const bool readOrClicked = role == QAccessible::PushButton || role == QAccessible::Slider ||
                                       role == QAccessible::EditableText || role == QAccessible::StaticText ||
                                       role == QAccessible::Graphic;
            if (!readOrClicked) continue;
            if (a->text(QAccessible::Name).isEmpty()) unnamed << c->metaObject()->className();
            named << a->text(QAccessible::Name);
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        for (const char* name : {"Position", "Play", "Pause", "Stop", "Time", "Volume"})
            QVERIFY2(named.contains(name), name);
        QAccessibleInterface* time = QAccessible::queryAccessibleInterface(w.findChild<QLineEdit*>("time"));
        QCOMPARE(time->text(QAccessible::Value), TimeText(w));
        // The position's time also as its description, for readers that
        // get only the number as its value.
        QAccessibleInterface* position = QAccessible::queryAccessibleInterface(w.findChild<QSlider*>("position"));
        QCOMPARE(position->text(QAccessible::Description), TimeText(w));
        QStringList menus;
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w.menuBar());
        for (int i = 0; i < bar->childCount(); ++i) menus << bar->child(i)->text(QAccessible::Name);
        QCOMPARE(menus, (QStringList{"File", "Option", "Help"}));
    }

    // The program itself, unattended: the capture is the file's decode as
    // the converter gives it; a file that cannot be played ends with 1.
    void exitAtEnd() {
        const QString capture = dir_.filePath("capture.wav");
        QCOMPARE(RunPlayer({"--exit-at-end", speech_}, "file:" + capture), 0);
        const QString decoded = dir_.filePath("decoded.wav");
        QProcess convert;
        convert.start(kBin + "/murmex", {"convert", speech_, decoded});
        QVERIFY(convert.waitForFinished(60000));
        const QByteArray heard = WavData(capture);
        QVERIFY(heard.size() > 100000);
        QCOMPARE(heard, WavData(decoded));
        // Joined words name the same file.
        const QStringList words = QFileInfo(speech_).fileName().split(' ');
        QCOMPARE(RunPlayer(QStringList{"--exit-at-end", "--volume", "32767", "--"} +
                               QStringList{dir_.filePath(words[0]), words[1]},
                           "virtual:fast"),
                 0);

        QString errors;
        QCOMPARE(RunPlayer({"--exit-at-end", dir_.filePath("missing.mxd")}, "virtual:fast", &errors), 1);
        QVERIFY(errors.contains("File can not found : " + dir_.filePath("missing.mxd")));
        const QString notMxd = WriteFile("notes.mxd", "These are notes, not sound.");
        QCOMPARE(RunPlayer({"--exit-at-end", notMxd}, "virtual:fast", &errors), 1);
        QVERIFY2(errors.contains("MXDPlayer: This is not an MXD file : " + notMxd), qPrintable(errors));
        QCOMPARE(RunPlayer({"--exit-at-end", speech_}, "virtual:fast,fail=open", &errors), 1);
        QVERIFY(errors.contains("MMSYSTEM32: "));
        QCOMPARE(RunPlayer({"--volume", "99999"}, "virtual:fast", &errors), 2);
    }

    // Unattended, a sound device that goes away before the last of the sound
    // was heard ends the program with 1 and the device's text, whether more
    // sound waited in the ring or not; one that goes away after the end does
    // not matter. The files are silence runs of one and of one and a half
    // chunks (400 and 600 frames).
    void exitAtEndWithTheDeviceGone() {
        const struct {
            const char* name;
            QByteArray frames;
            int unplugAfter;
            int exitCode;
            int bytesHeard;
        } rows[] = {
            {"one chunk, gone at once", "\xF8\x0F", 0, 1, 0},
            {"one chunk, gone after it", "\xF8\x0F", 1, 0, 128000},
            {"a chunk and a half, gone at once", "\xF8\x0F\xEC\x07", 0, 1, 0},
            {"a chunk and a half, gone after the first", "\xF8\x0F\xEC\x07", 1, 1, 128000},
            {"a chunk and a half, gone after it", "\xF8\x0F\xEC\x07", 2, 0, 192000},
        };
        const QString mxd = WriteFile("silence.mxd", "");
        for (const auto& row : rows) {
            WriteFile("silence.mxd", "MXDS" + row.frames);
            const QString capture = dir_.filePath("gone.wav");
            QString errors;
            const int code = RunPlayer({"--exit-at-end", mxd},
                                       QString("virtual:fast,out=%1,unplug=%2").arg(capture).arg(row.unplugAfter),
                                       &errors);
            QVERIFY2(code == row.exitCode, qPrintable(QString("%1: exit %2, %3").arg(row.name).arg(code).arg(errors)));
            QCOMPARE(WavData(capture).size(), row.bytesHeard);
            QCOMPARE(errors.contains("MMSYSTEM32: virtual device: unplugged"), row.exitCode == 1);
        }
    }

    // A path whose bytes are no UTF-8 opens as those bytes, whatever the
    // locale says.
    void pathThatIsNoUtf8() {
        const QByteArray localDir = QFile::encodeName(dir_.path());
        QFile source(speech_);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        std::FILE* f = std::fopen((localDir + "/caf\xE9.mxd").constData(), "wb");
        QVERIFY(f);
        std::fwrite(bytes.constData(), 1, bytes.size(), f);
        std::fclose(f);
        const QString capture = dir_.filePath("raw-path.wav");
        for (const char* locale : {"C.UTF-8", "C"}) {
            QFile::remove(capture);
            QCOMPARE(RunPlayerOnRawPath(localDir + "/caf\\351.mxd", locale, "file:" + capture), 0);
            QCOMPARE(WavData(capture), Decoded(speech_));
        }
        std::remove((localDir + "/caf\xE9.mxd").constData());  // a name Qt's own removal cannot spell
    }

    // Without a codec library beside it the player writes out its own copy,
    // the build's library byte for byte, and plays through it; where the
    // copy cannot be written it says the library is missing.
    void carriedCodec() {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        const QString capture = dir_.filePath("carried.wav");
        QCOMPARE(RunPlayer({"--exit-at-end", speech_}, "file:" + capture, nullptr, empty.path() + "/"), 0);
        QFile written(empty.filePath("trc.dll")), built(kBin + "/trc.dll");
        QVERIFY(written.open(QIODevice::ReadOnly) && built.open(QIODevice::ReadOnly));
        QVERIFY(written.size() > 0);
        QVERIFY(written.readAll() == built.readAll());
        QCOMPARE(QDir(empty.path()).entryList(QDir::Files), QStringList{"trc.dll"});
        const QString decoded = dir_.filePath("carried-decoded.wav");
        QProcess convert;
        convert.start(kBin + "/murmex", {"convert", speech_, decoded});
        QVERIFY(convert.waitForFinished(60000));
        QVERIFY(WavData(capture).size() > 100000);
        QCOMPARE(WavData(capture), WavData(decoded));

        QString errors;
        QCOMPARE(RunPlayer({"--exit-at-end", speech_}, "virtual:fast", &errors, empty.filePath("gone") + "/"), 1);
        QVERIFY2(errors.contains("MXDPlayer: trc.dll not found."), qPrintable(errors));
    }

    // Every Japanese text takes the arguments its English takes, and under a
    // Japanese locale the menus, the boxes, the statistics and Qt's own
    // texts are Japanese.
    void japanese() {
        QFile ts(MURMEX_PLAYER_SOURCE_DIR "/translations/mxdplayer_ja.ts");
        QVERIFY(ts.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&ts);
        QString source;
        int translations = 0;
        while (xml.readNext() != QXmlStreamReader::EndDocument && !xml.hasError()) {
            if (!xml.isStartElement()) continue;
            if (xml.name() == u"source") source = xml.readElementText();
            if (xml.name() != u"translation") continue;
            const QString translation = xml.readElementText();
            const QString pair = source + " | " + translation;
            QVERIFY2(!translation.isEmpty() && translation != source, qPrintable(pair));
            QVERIFY2(SameArguments(source, translation), qPrintable(pair));
            ++translations;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(translations > 0);

        InstallPlayerTranslations(*qApp, QLocale(QLocale::Japanese, QLocale::Japan));
        const auto uninstall = qScopeGuard([] {
            for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
                QCoreApplication::removeTranslator(t);
                delete t;
            }
        });
        BoxAnswerer user;
        PlayerWindow w;
        w.show();
        QStringList menus;
        for (QAction* menu : w.menuBar()->actions()) menus << menu->text();
        QCOMPARE(menus, (QStringList{"ファイル(&F)", "オプション(&O)", "ヘルプ(&H)"}));
        QCOMPARE(w.findChild<QAction*>("exit")->text(), QString("終了(&X)"));
        QCOMPARE(w.findChild<QPushButton*>("play")->accessibleName(), QString("再生"));
        QCOMPARE(w.findChild<QSlider*>("volume")->accessibleName(), QString("音量"));

        QVERIFY(!w.OpenPath(dir_.filePath("missing.mxd")));
        QCOMPARE(user.texts.value(0), "ファイルが見つかりません : " + dir_.filePath("missing.mxd"));
        QVERIFY(w.OpenPath(speech_));
        QTest::mouseClick(w.findChild<QPushButton*>("play"), Qt::LeftButton,
                          Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        QVERIFY2(user.texts.value(1).startsWith("コード 00 :"), qPrintable(user.texts.value(1)));
        QVERIFY(user.texts.value(1).contains("最初の位置 : 0:00:00秒(0000000h)"));
        QVERIFY(user.texts.value(1).contains("\n80h コード数 : "));
        Trigger(w, "about");
        QCOMPARE(user.captions.value(2), QString("MXDPlayer のバージョン情報"));
        QVERIFY(user.texts.value(2).startsWith("MXDPlayer バージョン "));

        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm"))
            QSKIP("Qt's own Japanese texts are not installed");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("キャンセル"));
    }
};

QTEST_MAIN(PlayerWindowTest)
#include "PlayerWindowTest.moc"
