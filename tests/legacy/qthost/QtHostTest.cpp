/*
 * Tests the Qt host of the legacy library, covering clipboard copy and read of WAVE data, message
 * boxes, bitmap regions turned into widget masks, and, on an X display, exchange with another
 * client through xclip. Sound builds the samples and the RIFF image the clipboard should carry,
 * and ReadBack drives the library's two-step read. BoxAnswerer must exist before any call that
 * opens a box, because it accepts each modal box as it appears. The host is installed once for the
 * run, and the clipboard is cleared before each slot.
 */
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstring>
#include <vector>

#include "QtVexHost.h"
#include "vexdll.h"

using namespace murmex::legacy;

namespace {

// An 8 kHz mono 8-bit sound and its RIFF/WAVE image as the library lays it out.
struct Sound {
    // PCM, one channel, 8000 Hz, 8000 bytes a second, one byte a frame, 8 bits, no extra bytes.
    WAVEFORMATEX format{VEX_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    QByteArray samples;
    explicit Sound(int length) {
        // Values wrap as char: sample 0 is 1, sample 51 is 256 truncated to 0.
        for (int i = 0; i < length; ++i) samples.append(static_cast<char>(i * 5 + 1));
    }
    QByteArray Image() const {
        QByteArray image("RIFF");
        const auto le32 = [&](quint32 v) {
            for (int i = 0; i < 4; ++i) image.append(static_cast<char>(v >> (8 * i)));
        };
        // The RIFF size leaves out its first 8 bytes: 12 (RIFF, size, WAVE) + 8 (fmt id and
        // length) + 18 + 8 (data id and length) = 46 = 28 + 18, so 500 samples give 538.
        le32(static_cast<quint32>(28 + 18 + samples.size() - 8));
        image.append("WAVEfmt ");
        le32(18);
        // The first 18 bytes of the format record as laid out in memory, matching the fmt length
        // written just before.
        image.append(reinterpret_cast<const char*>(&format), 18);
        image.append("data");
        le32(static_cast<quint32>(samples.size()));
        return image + samples;
    }
    quint16 Copy(QWidget* owner) const {
        return ClipBoardCopy_WAVE(owner, &format, samples.constData(), static_cast<uint32_t>(samples.size()));
    }
};

// The samples the library reads off the clipboard, or the code it gives.
QByteArray ReadBack(quint16* code) {
    uint32_t formatLength = 0, dataLength = 0;
    *code = ClipBoardINFO_WAVE(nullptr, &formatLength, &dataLength);
    if (*code != 0) return {};
    std::vector<char> record(formatLength);
    QByteArray data(static_cast<qsizetype>(dataLength), '\0');
    // The data buffer is sized from the length the info call reported.
    uint32_t capacity = dataLength;
    *code = ClipBoardRead_WAVE(nullptr, reinterpret_cast<WAVEFORMATEX*>(record.data()), data.data(), &capacity);
    return data;
}

// Answers every box the library opens, keeping its title, text, icon and owner.
struct Box {
    QString title, text;
    QMessageBox::Icon icon;
    QWidget* owner;
};
class BoxAnswerer : public QObject {
public:
    QList<Box> boxes;
    BoxAnswerer() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            // A box's own modal loop still fires this timer, so every box is recorded and accepted
            // without blocking the test.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.append({box->windowTitle(), box->text(), box->icon(), box->parentWidget()});
                box->accept();
            }
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
};

}  // namespace

class QtHostTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(InstallQtVexHost(vex_SetHost)); }
    // A clear keeps one slot's clipboard from satisfying the next slot's checks.
    void init() { QGuiApplication::clipboard()->clear(); }

    void copyPutsWaveDataOnTheClipboard() {
        const Sound sound(500);
        QCOMPARE(sound.Copy(nullptr), 0);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime);
        QCOMPARE(mime->formats(), QStringList{"audio/wav"});
        QCOMPARE(mime->data("audio/wav"), sound.Image());
        quint16 code = 99;
        QCOMPARE(ReadBack(&code), sound.samples);
        QCOMPARE(code, 0);
    }

    void readTakesWaveDataOrOneLocalWavFile() {
        const Sound sound(300);
        QTemporaryDir dir;
        const QString wavPath = dir.filePath("take.wav"), textPath = dir.filePath("notes.txt");
        for (const QString& path : {wavPath, textPath}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(path == wavPath ? sound.Image() : QByteArray("plain words, not a sound"));
        }
        struct Case {
            const char* name;
            QString type;
            QByteArray data;
            QList<QUrl> urls;
            quint16 code;
        };
        // Code 1 marks content that is not usable sound. The damaged image is cut to 40 of its 44
        // header bytes and gets 17.
        const QList<Case> cases = {
            {"audio/x-wav", "audio/x-wav", sound.Image(), {}, 0},
            {"one WAV file", {}, {}, {QUrl::fromLocalFile(wavPath)}, 0},
            {"two files", {}, {}, {QUrl::fromLocalFile(wavPath), QUrl::fromLocalFile(wavPath)}, 1},
            {"a text file", {}, {}, {QUrl::fromLocalFile(textPath)}, 1},
            {"a remote file", {}, {}, {QUrl("https://example.org/take.wav")}, 1},
            {"text only", "text/plain", "RIFF", {}, 1},
            {"damaged wave", "audio/wav", sound.Image().left(40), {}, 17},
        };
        for (const Case& c : cases) {
            // setMimeData gives the clipboard ownership, so a fresh object is needed for each
            // case.
            auto* mime = new QMimeData;
            if (!c.type.isEmpty()) mime->setData(c.type, c.data);
            if (!c.urls.isEmpty()) mime->setUrls(c.urls);
            QGuiApplication::clipboard()->setMimeData(mime);
            quint16 code = 99;
            const QByteArray samples = ReadBack(&code);
            QVERIFY2(code == c.code, c.name);
            if (c.code == 0) QVERIFY2(samples == sound.samples, c.name);
        }
    }

    void boxesAreOwnedAndMarkedByWhatTheySay() {
        QWidget owner;
        BoxAnswerer answerer;
        const Sound sound(8);
        // A successful copy shows no box, so box 0 comes from the refused copy and boxes 1 to 4
        // from ClipBoardTest.
        QCOMPARE(sound.Copy(&owner), 0);
        // A block too large for 32 bits is refused with a box.
        QCOMPARE(ClipBoardCopy_WAVE(&owner, &sound.format, sound.samples.constData(), 0xFFFFFFF0u), 1);
        QCOMPARE(ClipBoardTest(&owner), 1);
        QCOMPARE(answerer.boxes.size(), 5);
        const Box& refused = answerer.boxes[0];
        QCOMPARE(refused.title, "ClipBoard");
        QCOMPARE(refused.text, "Out of memory.");
        QCOMPARE(refused.icon, QMessageBox::Warning);
        QCOMPARE(refused.owner, &owner);
        // Box 1 lists what the 8-sample copy left on the clipboard.
        QCOMPARE(answerer.boxes[1].text, " Count : 1 \n Format : 1 \n Name : audio/wav");
        QCOMPARE(answerer.boxes[1].icon, QMessageBox::Information);
        QCOMPARE(answerer.boxes[2].text, "Open Clipboard.");
        QCOMPARE(answerer.boxes[3].text, "GetClipboardData. CF_WAVE = 12");
        QVERIFY(answerer.boxes[4].text.startsWith(" Count : 1 \n Text : RIFF"));
    }

    void regionsBecomeWidgetMasks() {
        QWidget widget;
        widget.resize(20, 10);
        // Key 0: two pixels of a 3 x 2 bitmap, placed at (2, 3) in a 7 x 7 window.
        std::vector<uint8_t> bits{0, 1, 1, 1, 0, 0};
        BITMAP bitmap{0, 3, 2, 3, 1, 8, bits.data()};
        QCOMPARE(MakeRng(&widget, nullptr, &bitmap, 1, 1, 7, 7, 0), 0);
        // Pixel (1,0) lands at (3,3), so the bitmap is offset by (2,3). Row 0, which is 0 1 1,
        // gives x 3 to 4 on y 3, and row 1, which is 1 0 0, gives x 2 on y 4.
        QCOMPARE(widget.mask(), QRegion(3, 3, 2, 1) + QRegion(2, 4, 1, 1));
        // A bitmap all key: nothing of the window is left.
        std::fill(bits.begin(), bits.end(), 0);
        QCOMPARE(MakeRng(&widget, nullptr, &bitmap, 1, 1, 7, 7, 0), 0);
        // In Qt an empty mask means no mask at all, so a window hidden in full needs a mask that
        // lies wholly outside its rectangle.
        QVERIFY(!widget.mask().isEmpty());
        QVERIFY(!widget.mask().intersects(widget.rect()));
    }

    // On a real display: another X client reads what the library copied,
    // and the library reads what another client put there.
    void copyReachesAnotherClient() {
        // Both slots that talk to xclip need the xcb platform and an xclip executable, and
        // otherwise skip.
        if (!AnotherClientCanRun()) QSKIP("needs an X display and xclip (run under xvfb-run)");
        const Sound sound(2000);
        QCOMPARE(sound.Copy(nullptr), 0);
        QProcess xclip;
        xclip.start("xclip", {"-selection", "clipboard", "-t", "audio/wav", "-o"});
        // The clipboard is served from this event loop while xclip reads.
        QTRY_VERIFY_WITH_TIMEOUT(xclip.state() == QProcess::NotRunning, 20000);
        QCOMPARE(xclip.exitCode(), 0);
        // The other client must receive the same bytes Image builds.
        QCOMPARE(xclip.readAllStandardOutput(), sound.Image());
    }

    void pasteFromAnotherClient() {
        if (!AnotherClientCanRun()) QSKIP("needs an X display and xclip (run under xvfb-run)");
        const Sound sound(1500);
        QTemporaryDir dir;
        QFile file(dir.filePath("other.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sound.Image());
        file.close();
        // xclip stays behind to serve the clipboard until the display ends.
        QVERIFY(QProcess::startDetached("xclip", {"-selection", "clipboard", "-t", "audio/wav", "-i", file.fileName()}));
        // Waits until Qt sees xclip as the owner offering audio/wav before reading.
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData()->hasFormat("audio/wav"), 20000);
        quint16 code = 99;
        QCOMPARE(ReadBack(&code), sound.samples);
        QCOMPARE(code, 0);
    }

private:
    static bool AnotherClientCanRun() {
        return QGuiApplication::platformName() == "xcb" && !QStandardPaths::findExecutable("xclip").isEmpty();
    }
};

// QTEST_MAIN creates the QApplication that the widgets and clipboard need.
QTEST_MAIN(QtHostTest)
#include "QtHostTest.moc"
