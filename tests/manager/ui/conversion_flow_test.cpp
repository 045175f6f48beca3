// Conversions as a user starts them: Convert to MXD asks SP or LP (dialog
// 160), sends a WAV file of another format through WAVE Convert (dialog 161)
// and writes the voice file; Convert to WAVE brings it back; a double click
// on an MXD file starts the player, other files go to the desktop's opener;
// the encoder library converts on a worker while the window waits.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "CFileListView.h"
#include "CMainFrame.h"
#include "Texts.h"
#include "UiIds.h"
#include "UiTestSupport.h"

using namespace murmex;
using namespace murmex::ui;
namespace fs = std::filesystem;

namespace {

using test::Desk;

std::uint32_t Le32(const test::Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void WriteScript(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace

class ConversionFlowTest : public QObject {
    Q_OBJECT
private slots:
    void ToMxdAsksTheModeGoesThroughWaveConvertAndToWaveBringsItBack() {
        Desk d;
        test::WriteFileBytes(d.pc.File("speech.wav"), test::PcmWavFile(16000));  // 8000 Hz: not the voice rate
        QStringList dialogsSeen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (const char* id : {"149", "161"})
                if (auto* w = d.frame.findChild<QDialog*>(id); w && w->isVisible() && !dialogsSeen.contains(id))
                    dialogsSeen << id;
        });
        watch.start(1);
        d.user.onDialog = [&](QWidget* dialog) {
            if (dialog->objectName() == "160") dialog->findChild<QRadioButton*>("1013")->setChecked(true);
            dialogsSeen << dialog->objectName();
        };
        d.Select("speech.wav");
        QVERIFY(d.frame.Action(kCmdConvertToMxd)->isEnabled());
        QVERIFY(!d.frame.Action(kCmdConvertToWave)->isEnabled());
        QSignalSpy done(&d.frame, &CMainFrame::JobFinished);
        d.frame.Action(kCmdConvertToMxd)->trigger();
        QVERIFY(done.wait(30000));
        QCOMPARE(d.user.boxes, QStringList());
        QVERIFY2(dialogsSeen.contains("160") && dialogsSeen.contains("149") && dialogsSeen.contains("161"),
                 qPrintable(dialogsSeen.join(",")));
        const test::Bytes mxd = test::ReadFileBytes(d.pc.File("speech.mxd"));
        QVERIFY(mxd.size() > 4);
        QCOMPARE(std::string(mxd.begin(), mxd.begin() + 4), std::string("MXDL"));
        QTRY_VERIFY(!d.frame.findChild<QDialog*>("149"));  // the refresh destroys the conversion windows

        fs::remove(d.pc.File("speech.wav"));
        d.Select("speech.mxd");
        QVERIFY(d.frame.Action(kCmdConvertToWave)->isEnabled());
        d.frame.Action(kCmdConvertToWave)->trigger();
        QVERIFY(done.wait(30000));
        const test::Bytes wav = test::ReadFileBytes(d.pc.File("speech.wav"));
        QVERIFY(wav.size() > 44);
        QCOMPARE(Le32(wav, 24), 7224u);  // LP decodes at 7224 Hz
        QVERIFY(d.frame.MainEnabled());
    }

    void TheEncoderLibraryConvertsWithTheWindowHeldOrSaysItIsMissing() {
        Desk d;
        test::WriteFileBytes(d.pc.File("memo.wav"), test::PcmWavFile(16000));

        // Without the library in the program directory: its box, nothing
        // written. First, while no earlier run has the library loaded (a
        // loaded library answers to its bare name).
        test::TempDir empty;
        const QByteArray programDir = qgetenv("MURMEX_PROGRAM_DIR");
        qputenv("MURMEX_PROGRAM_DIR", QByteArray::fromStdString(empty.Folder()));
        d.Select("memo.wav");
        d.frame.Action(kCmdEncodeWithLibrary)->trigger();
        qputenv("MURMEX_PROGRAM_DIR", programDir);
        QCOMPARE(d.user.boxes, QStringList() << QString::fromStdString(Text(text::kMxconvMissing)));
        QVERIFY(!d.Exists("memo.mxd"));
        QVERIFY(d.frame.MainEnabled());

        // The file by its own name: an upper-case extension is no other file.
        d.user.boxes.clear();
        fs::rename(d.pc.File("memo.wav"), d.pc.File("memo.WAV"));
        d.Select("memo.WAV");
        QSignalSpy done(&d.frame, &CMainFrame::JobFinished);
        d.frame.Action(kCmdEncodeWithLibrary)->trigger();
        QVERIFY(!d.frame.MainEnabled());  // nothing else may start while it encodes
        QVERIFY(done.wait(30000));
        QVERIFY(d.frame.MainEnabled());
        QCOMPARE(d.user.boxes, QStringList());
        const test::Bytes mxd = test::ReadFileBytes(d.pc.File("memo.mxd"));
        QVERIFY(mxd.size() > 4);
        QCOMPARE(std::string(mxd.begin(), mxd.begin() + 4), std::string("MXTS"));  // the library writes SP
        QTRY_VERIFY(d.frame.Files()->RowOfName("memo.mxd") >= 0);
    }

    void DoubleClickStartsThePlayerOrTheDesktopOpener() {
        test::TempDir tools;
        const std::string log = tools.File("log");
        WriteScript(tools.File("MXDPlayer"), "echo \"player $1 $(pwd)\" >> " + log);
        WriteScript(tools.File("xdg-open"), "echo \"open $1 $(pwd)\" >> " + log);
        const QByteArray programDir = qgetenv("MURMEX_PROGRAM_DIR"), path = qgetenv("PATH");
        qputenv("MURMEX_PROGRAM_DIR", QByteArray::fromStdString(tools.Folder()));
        qputenv("PATH", QByteArray::fromStdString(tools.Path()) + ":" + path);
        {
            Desk d;
            test::WriteFileBytes(d.pc.File("a.mxd"), test::MxdFile("MXDS", test::Pattern(48, 1)));
            test::WriteFileBytes(d.pc.File("b.Mxd"), test::MxdFile("MXDS", test::Pattern(48, 2)));
            d.frame.Files()->Refresh();
            emit d.frame.Files()->RowActivated(d.frame.Files()->RowOfName("a.mxd"));
            emit d.frame.Files()->RowActivated(d.frame.Files()->RowOfName("b.Mxd"));
            const auto lines = [&log] {
                if (!fs::exists(log)) return std::ptrdiff_t{0};
                const test::Bytes bytes = test::ReadFileBytes(log);
                return std::count(bytes.begin(), bytes.end(), '\n');
            };
            QTRY_COMPARE(lines(), std::ptrdiff_t{2});
            const test::Bytes bytes = test::ReadFileBytes(log);
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            QVERIFY2(text.contains("player " + QString::fromStdString(d.pc.File("a.mxd") + " " + tools.Path())),
                     qPrintable(text));
            QVERIFY2(text.contains("open " + QString::fromStdString(d.pc.File("b.Mxd") + " " + d.pc.Path())),
                     qPrintable(text));

            // File → Open does as the double click: the player, not both.
            d.Select("a.mxd");
            d.frame.Action(kCmdOpen)->trigger();
            QTRY_COMPARE(lines(), std::ptrdiff_t{3});
            const test::Bytes after = test::ReadFileBytes(log);
            QVERIFY(QString::fromUtf8(reinterpret_cast<const char*>(after.data()), after.size()).endsWith(
                "player " + QString::fromStdString(d.pc.File("a.mxd") + " " + tools.Path()) + "\n"));

            // An opener that finds no program says so.
            WriteScript(tools.File("xdg-open"), "exit 3");
            d.Select("b.Mxd");
            d.frame.Action(kCmdOpen)->trigger();
            QTRY_COMPARE(d.user.boxes.size(), 1);
            QVERIFY2(d.user.boxes[0].contains("b.Mxd"), qPrintable(d.user.boxes[0]));
            QCOMPARE(lines(), std::ptrdiff_t{3});
        }
        qputenv("MURMEX_PROGRAM_DIR", programDir);
        qputenv("PATH", path);
    }
};

QTEST_MAIN(ConversionFlowTest)
#include "conversion_flow_test.moc"
