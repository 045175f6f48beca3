// Connecting the recorder: a card image at start or by the key chord and the
// file dialog, the card in an emulated bridge through the whole card-reader
// stack, the failures' boxes, and losing the bridge while connected.
#include <QComboBox>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <QElapsedTimer>

#include <memory>
#include <thread>

#include "BridgeRig.h"
#include "CIconMenu.h"
#include "CMainFrame.h"
#include "CFileListView.h"
#include "CRecorder.h"
#include "CVRListView.h"
#include "JobTestSupport.h"
#include "PrivateLoginManager.h"
#include "RecoveryCopy.h"
#include "UiTestSupport.h"
#include "VariantTable.h"

using namespace murmex;
using namespace murmex::ui;

namespace {

constexpr std::uint32_t kGen2Card = 0xFF000021;
constexpr Qt::KeyboardModifiers kChord = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

void ClickConnect(CMainFrame& frame, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(frame.IconMenu()->ConnectButton(), Qt::LeftButton, modifiers);
}

// The card as a cut rewrite of its directory leaves it: the directory block
// erased, its content in a recovery copy in the card's last block.
void LoseTheDirectoryToACopy(const std::string& image) {
    const VariantDescriptor& v = *FindVariant(kGen2Card);
    CCardDevice device;
    device.SetCardImageMode(true);
    QVERIFY(device.ConnectImage(image));
    CRecorder recorder;
    test::FixedTwoModeAnswer answer;
    QVERIFY(recorder.Store().Mount(device, answer));
    const std::uint32_t directory = recorder.Store().CurrentLayout()->SystemBlockNumber();
    std::vector<std::uint8_t> content(v.blockSize);
    QVERIFY(device.ReadBlock(directory * v.blockSize, content));
    const auto copy = EncodeRecoveryCopy({v.code, v.blockSize, directory, 1}, content);
    QVERIFY(copy.has_value());
    const std::uint32_t last = (v.blockCount - 1) * v.blockSize;
    QVERIFY(device.EraseBlock(last) && device.WriteBlock(last, *copy));
    QVERIFY(device.EraseBlock(directory * v.blockSize));
}

}  // namespace

class ConnectFlowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void AnImageConnectsAndFillsTheFolderBoxAndTheList() {
        test::CardWithMessages card(kGen2Card, 3);
        test::ScriptedUser user;
        CMainFrame frame;
        frame.show();
        QVERIFY(frame.ConnectImage(QString::fromStdString(card.image)));
        QVERIFY(frame.IsConnected());
        QVERIFY(frame.IconMenu()->ConnectButton()->isChecked());
        QComboBox* box = frame.IconMenu()->FolderBox();
        QCOMPARE(box->itemText(0), QString("All"));
        QCOMPARE(static_cast<std::uint32_t>(box->count()), frame.Recorder().GetFolderCount() + 1);
        QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 3);
        QVERIFY(frame.RecorderList()->isEnabled());
        QVERIFY(frame.StatusText().startsWith("3 File(s), "));
        QCOMPARE(user.boxes, QStringList());
        // An image has no bridge to lose: the 2-second check leaves it connected.
        QTest::qWait(2300);
        QVERIFY(frame.IsConnected());
        // The folder box picks one folder; a folder without messages lists none.
        box->setCurrentIndex(2);
        QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 0);
        box->setCurrentIndex(1);
        QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 3);
        // Disconnecting clears and disables the list and the box.
        ClickConnect(frame);
        QVERIFY(!frame.IsConnected());
        QCOMPARE(frame.RecorderList()->Model()->rowCount(), 0);
        QVERIFY(!frame.RecorderList()->isEnabled());
        QCOMPARE(box->count(), 1);
    }

    void FailuresShowTheirBoxAndLeaveTheWindowAsItWas_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("short image") << QByteArray(1, '\xFF') << 4194303 << "is smaller than 4 MB.";
        QTest::newRow("not a card's size") << QByteArray(1, '\xFF') << 5242880
                                           << "5242880 bytes is not the size of a card (4, 8, 16 or 32 MB).";
        QTest::newRow("blank card") << QByteArray(1, '\xFF') << 16777216
                                    << "Unknown version\nFlash memory data recognition failed.";
    }
    void FailuresShowTheirBoxAndLeaveTheWindowAsItWas() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, size);
        QFETCH(QString, text);
        test::TempDir dir;
        {
            QFile image(QString::fromStdString(dir.File("bad.tmf")));
            QVERIFY(image.open(QIODevice::WriteOnly));
            for (int i = 0; i < size; i += 65536) image.write(QByteArray(std::min(65536, size - i), bytes[0]));
        }
        test::ScriptedUser user;
        CMainFrame frame;
        frame.show();
        QVERIFY(!frame.ConnectImage(QString::fromStdString(dir.File("bad.tmf"))));
        QCOMPARE(user.boxes.size(), 1);
        QVERIFY2(user.boxes[0].endsWith(text), qPrintable(user.boxes[0]));
        QVERIFY(!frame.IsConnected());
        QVERIFY(!frame.RecorderList()->isEnabled());
        QVERIFY(frame.isVisible());
    }

    void TheChordSwitchesToImagesAndCancellingTheFileDialogSaysNothing() {
        test::CardWithMessages card(kGen2Card, 2);
        test::ScriptedUser user;
        CMainFrame frame;
        frame.show();
        ClickConnect(frame, kChord);
        QTRY_COMPARE(user.fileDialogs, 1);
        QVERIFY(frame.Device().IsCardImageMode());
        QVERIFY(!frame.IsConnected());
        QCOMPARE(user.boxes, QStringList());
        // The mode stays: a plain click asks for an image again.
        user.files.push_back(QString::fromStdString(card.image));
        ClickConnect(frame);
        QTRY_VERIFY(frame.IsConnected());
        QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 2);
        QCOMPARE(user.fileDialogs, 2);
    }

    void WithoutABridgeTheStatusBarPointsToCardImages() {
        test::ScriptedUser user;
        CMainFrame frame;
        frame.show();
        ClickConnect(frame);
        QVERIFY(!frame.IsConnected());
        QVERIFY(!user.boxes.isEmpty());
        QVERIFY2(frame.StatusText().contains("File → Open Card Image…"), qPrintable(frame.StatusText()));
    }

    void TheBridgeConnectsThroughTheCardStackAndIsDroppedWhenItLeaves() {
        test::CardWithMessages card(kGen2Card, 2);
        test::ScriptedUser user;
        CMainFrame frame;
        frame.show();
        std::uint64_t transfers = 0;
        {
            test::BridgeRig rig(card.image);
            ClickConnect(frame);
            QTRY_VERIFY(frame.IsConnected());
            QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 2);
            QVERIFY(!frame.Device().IsCardImageMode());
            transfers = rig.Bridge().TransferCount();
            ClickConnect(frame);
            QVERIFY(!frame.IsConnected());
        }
        // The same connection again on a bridge that leaves the bus with the
        // connect's last transfer: the window hears of it and lets the card go.
        test::BridgeRig leaving(card.image, "unplug=" + std::to_string(transfers));
        ClickConnect(frame);
        QVERIFY(frame.IsConnected());
        QTRY_VERIFY_WITH_TIMEOUT(!frame.IsConnected(), 2500);
        QCOMPARE(frame.RecorderList()->Model()->rowCount(), 0);
        QVERIFY(!frame.RecorderList()->isEnabled());
        QCOMPARE(user.boxes, QStringList());
    }

    // The device manager's news reaches the window: a bridge plugged in is
    // said in the status bar, and pulling the bridge the card is reached
    // through disconnects within a second, not at the next liveness check.
    void ABridgePluggedInOrPulledOutIsSaidAndAPulledOneDisconnectsAtOnce() {
        test::CardWithMessages card(kGen2Card, 2);
        test::ScriptedUser user;
        CMainFrame frame;
        frame.show();
        test::BridgeRig rig(card.image);
        QTRY_COMPARE_WITH_TIMEOUT(frame.StatusText(), QString("Card reader connected."), 1000);
        ClickConnect(frame);
        QTRY_VERIFY(frame.IsConnected());
        QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 2);
        QElapsedTimer pulled;
        pulled.start();
        std::thread([id = rig.Id()] { usb::DeviceManager::Instance().Unplug(id); }).join();
        QTRY_VERIFY_WITH_TIMEOUT(!frame.IsConnected(), 1000);
        QVERIFY(pulled.elapsed() < 1000);
        QCOMPARE(frame.StatusText(), QString("Card reader removed."));
        QVERIFY(!frame.RecorderList()->isEnabled());
        QCOMPARE(user.boxes, QStringList());
    }

    // While the window is open the bridges follow the system: put to sleep
    // when the login manager says the system sleeps, woken with it.
    void TheBridgeSleepsAndWakesWithTheSystem() {
        test::PrivateLoginManager login;
        if (!login.Running()) QSKIP("no dbus-daemon to run a private bus");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(login.Address()));
        test::CardWithMessages card(kGen2Card, 1);
        test::BridgeRig rig(card.image);
        const auto power = [&rig] {
            const auto bridge = usb::DeviceManager::Instance().Describe(std::to_string(rig.Id()));
            return bridge ? bridge->power : usb::DevicePower::Unspecified;
        };
        {
            CMainFrame frame;
            QCOMPARE(power(), usb::DevicePower::D0);
            login.PrepareForSleep(true);
            QTRY_COMPARE(power(), usb::DevicePower::D2);
            login.PrepareForSleep(false);
            QTRY_COMPARE(power(), usb::DevicePower::D0);
        }
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // The directory block lost its content and can no longer be erased:
    // the card is read from its copy, the user is told, every message can
    // be copied to the PC, and nothing offers to write to the card.
    void ACardThatCanOnlyBeReadSaysSoAndOffersOnlyToPc() {
        test::CardWithMessages card(kGen2Card, 2);
        LoseTheDirectoryToACopy(card.image);
        test::ScriptedUser user;
        CMainFrame frame;
        frame.show();
        test::BridgeRig rig(card.image, "bad=0");
        ClickConnect(frame);
        QTRY_VERIFY(frame.IsConnected());
        QVERIFY(frame.CardReadOnly());
        QCOMPARE(user.boxes.size(), 1);
        QVERIFY2(user.boxes[0].contains("can only be read") && user.boxes[0].contains("reformat"), qPrintable(user.boxes[0]));
        QCOMPARE(frame.StatusText(), QString("The card can only be read."));
        QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 2);
        frame.RecorderList()->setFocus();
        frame.RecorderList()->CurrentView()->selectAll();
        CIconMenu& menu = *frame.IconMenu();
        QTRY_VERIFY(menu.ToPcButton()->isEnabled());
        QVERIFY(!menu.DeleteButton()->isEnabled());
        QVERIFY(!menu.ToVrButton()->isEnabled());
        // The Delete key does nothing either, and the card is as it was.
        QTest::keyClick(frame.RecorderList()->CurrentView(), Qt::Key_Delete);
        QTest::qWait(50);
        QCOMPARE(user.boxes.size(), 1);
        QCOMPARE(frame.RecorderList()->Model()->rowCount(), 2);
    }
};

QTEST_MAIN(ConnectFlowTest)
#include "connect_flow_test.moc"
