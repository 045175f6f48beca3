// ToVr onto the cards that keep their voice as True Speech WAV: an ordinary
// WAV file goes through the WAVE Convert window while the transfer window
// steps aside, and comes back from the card as True Speech of its length;
// Cancel during the conversion leaves card and PC folder as they were.
#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "CFileListView.h"
#include "CIconMenu.h"
#include "CMainFrame.h"
#include "CVRListView.h"
#include "TransferProgressDialog.h"
#include "WaveConvertDialog.h"
#include "UiTestSupport.h"

using namespace murmex;
using namespace murmex::ui;
namespace fs = std::filesystem;

namespace {

using test::Bench;

// Makes a WAV file with sox; false when sox is not there.
bool Sox(const std::string& out, const QStringList& format, double seconds) {
    QProcess sox;
    sox.start("sox", QStringList{"-n"} + format + QStringList{QString::fromStdString(out), "synth",
                                                              QString::number(seconds), "sine", "300-900"});
    return sox.waitForFinished(30000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0;
}

std::uint32_t Le(const test::Bytes& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// The format tag and the data chunk's length of a WAV file.
struct WavFacts {
    std::uint32_t tag = 0;
    std::uint32_t dataBytes = 0;
};
WavFacts ReadWavFacts(const test::Bytes& b) {
    WavFacts facts;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
        const std::uint32_t size = Le(b, at + 4, 4);
        if (id == "fmt ") facts.tag = Le(b, at + 8, 2);
        if (id == "data") facts.dataBytes = size;
        at += 8 + size + (size & 1);
    }
    return facts;
}

// Notes in order which of the transfer window (139) and the WAVE Convert
// window (161) are shown, and whether the other was hidden then.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList shown;
    bool overlapped = false;
    std::function<void(QWidget*)> onWaveConvert;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QDialog*>(watched);
        if (w && event->type() == QEvent::Show && (w->objectName() == "139" || w->objectName() == "161")) {
            if (shown.isEmpty() || shown.back() != w->objectName()) shown << w->objectName();
            if (auto* main = qobject_cast<CMainFrame*>(w->parentWidget())) {
                QWidget* other = w->objectName() == "161" ? static_cast<QWidget*>(main->Progress()) : main->UploadWaveConvert();
                overlapped = overlapped || (other && other->isVisible());
            }
            if (w->objectName() == "161" && onWaveConvert) QMetaObject::invokeMethod(w, [this, w] { onWaveConvert(w); }, Qt::QueuedConnection);
        }
        return false;
    }
};

}  // namespace

class SpeechWavUploadFlowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        test::TempDir probe;
        if (!Sox(probe.File("probe.wav"), {"-r", "8000", "-c", "1"}, 0.1)) QSKIP("sox is needed to make the WAV files");
    }

    void OrdinaryWavFilesGoUpAsTrueSpeech_data() {
        QTest::addColumn<std::uint32_t>("variant");
        QTest::addColumn<QStringList>("format");
        const QStringList stereo{"-r", "44100", "-c", "2", "-b", "16"};
        const QStringList gsm{"-r", "8000", "-c", "1", "-e", "gsm-full-rate"};
        QTest::newRow("44.1 kHz stereo onto 05") << 0xFF000005u << stereo;
        QTest::newRow("GSM 6.10 onto 05") << 0xFF000005u << gsm;
        QTest::newRow("44.1 kHz stereo onto 07") << 0xFF000007u << stereo;
        QTest::newRow("GSM 6.10 onto 07") << 0xFF000007u << gsm;
    }
    void OrdinaryWavFilesGoUpAsTrueSpeech() {
        QFETCH(std::uint32_t, variant);
        QFETCH(QStringList, format);
        constexpr double kSeconds = 1.5;
        Bench b(0, variant);
        QVERIFY(Sox(b.pc.File("talk.wav"), format, kSeconds));
        QVERIFY(b.Connect());
        QTRY_VERIFY(b.frame.Files()->RowOfName("talk.wav") >= 0);
        ShownWindows windows;
        test::ClickRow(*b.frame.Files(), b.frame.Files()->RowOfName("talk.wav"));
        QVERIFY(b.frame.IconMenu()->ToVrButton()->isEnabled());
        QTest::mouseClick(b.frame.IconMenu()->ToVrButton(), Qt::LeftButton);
        b.WaitForJob();
        QCOMPARE(b.user.boxes, QStringList());
        QCOMPARE(windows.shown, (QStringList{"139", "161", "139"}));
        QVERIFY(!windows.overlapped);
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 1);
        QCOMPARE(test::FilesIn(b.pc.Path()).size(), std::size_t{1});  // no converted copy left

        // Back through the command line, as another program reads the card.
        b.frame.OnConnect();  // disconnects
        test::TempDir out;
        QProcess get;
        get.start(qEnvironmentVariable("MURMEX_BIN_DIR") + "/murmex",
                  {"--image", QString::fromStdString(b.card.image), "get", "-o", QString::fromStdString(out.Path())});
        QVERIFY(get.waitForFinished(30000));
        QCOMPARE(get.exitCode(), 0);
        const auto files = test::FilesIn(out.Path());
        QCOMPARE(files.size(), std::size_t{1});
        const WavFacts facts = ReadWavFacts(files.begin()->second);
        QCOMPARE(facts.tag, 0x22u);  // True Speech
        // 32-byte frames of 240 samples at 8000 Hz: the sound's length, give or take a frame or two.
        const double seconds = facts.dataBytes / 32 * 240 / 8000.0;
        QVERIFY2(std::abs(seconds - kSeconds) < 0.07, qPrintable(QString::number(seconds)));
    }

    void CancelDuringTheConversionLeavesCardAndFolderAsTheyWere() {
        Bench b(1, 0xFF000005);
        QVERIFY(Sox(b.pc.File("long.wav"), {"-r", "44100", "-c", "2", "-b", "16"}, 20));
        const test::Bytes imageBefore = test::ReadFileBytes(b.card.image);
        const auto folderBefore = test::FilesIn(b.pc.Path());
        QVERIFY(b.Connect());
        QTRY_VERIFY(b.frame.Files()->RowOfName("long.wav") >= 0);
        ShownWindows windows;
        windows.onWaveConvert = [](QWidget* wave) { wave->findChild<QPushButton*>("1015")->click(); };
        test::ClickRow(*b.frame.Files(), b.frame.Files()->RowOfName("long.wav"));
        QTest::mouseClick(b.frame.IconMenu()->ToVrButton(), Qt::LeftButton);
        b.WaitForJob();
        QCOMPARE(windows.shown, (QStringList{"139", "161"}));  // the transfer window stays away after a cancel
        QCOMPARE(b.user.boxes, QStringList());
        QVERIFY(!b.frame.Progress()->isVisible());
        QTRY_COMPARE(b.frame.RecorderList()->Model()->rowCount(), 1);
        b.frame.OnConnect();
        QVERIFY(test::ReadFileBytes(b.card.image) == imageBefore);
        QVERIFY(test::FilesIn(b.pc.Path()) == folderBefore);
    }
};

QTEST_MAIN(SpeechWavUploadFlowTest)
#include "speech_wav_upload_flow_test.moc"
