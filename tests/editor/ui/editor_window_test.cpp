// The editor's windows on Qt's offscreen platform over the real vexdll.dll
// and the virtual sound device: every control named, clicks, keys, the
// mouse and the menus doing what the session says, the clipboard window
// docked above the main window and moving and minimizing with it, and the
// WAV image on the system clipboard after Copy.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <vector>

#include "EditorUiRig.h"
#include "EditorTranslations.h"
#include "StatusWindow.h"
#include "UnnamedWidgets.h"

using namespace murmex::editor;
using namespace murmex::editor::ui;
using murmex::editor::test::EditorRig;

namespace {

// Copies Size bytes from the session's main wave, so a snapshot keeps its value after later edits
// change the wave.
std::vector<std::uint8_t> MainBytes(const EditorSession& s) {
    return {s.MainWave.data(), s.MainWave.data() + s.MainWave.Size};
}

// The accessible names of a menu's items as an assistive tool reads them.
QStringList ItemNames(QWidget* menu) {
    QStringList names;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
    // A widget without an accessible interface yields an empty list instead of a crash.
    for (int i = 0; a && i < a->childCount(); ++i) names << a->child(i)->text(QAccessible::Name);
    return names;
}

// Frame geometries are compared so the caption bars count: same left edge, and the clipboard
// frame's bottom row (QRect::bottom is inclusive, hence + 1) lies directly on the main frame's
// top.
bool DockedAbove(const QWidget& clip, const QWidget& main) {
    return clip.frameGeometry().left() == main.frameGeometry().left() &&
           clip.frameGeometry().bottom() + 1 == main.frameGeometry().top();
}

}  // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT
private slots:
    // English once for the whole test, so Japanese texts handed to the window, as in ShowProgress
    // and Tell, are checked against their English translations.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English));
        InstallEditorTranslations(*qApp, QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void EveryControlMenuItemAndBoxIsNamed() {
        EditorRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        QCOMPARE(rig.window.windowTitle(), QString("Murmex Editor"));
        // The original's twips at 15 to the pixel, in a window of fixed size.
        QCOMPARE(rig.window.centralWidget()->size(), QSize(420, 103));
        // The waveform is 404 pixels wide from x 8 and 68 high; its column numbers are the pixel
        // columns used by the mouse and keyboard tests below.
        QCOMPARE(rig.window.Waveform()->geometry(), QRect(8, 0, 404, 68));
        QCOMPARE(rig.Find<QToolButton>("cmdSndRecord")->geometry(), QRect(184, 72, 28, 28));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(rig.window.minimumSize(), rig.window.maximumSize());
        QVERIFY2(murmex::test::UnnamedWidgets(&rig.window).isEmpty(),
                 qPrintable(murmex::test::UnnamedWidgets(&rig.window).join(", ")));
        QStringList names;
        // Every descendant's accessible name is collected; each required name only has to appear
        // on some widget.
        for (QWidget* w : rig.window.findChildren<QWidget*>()) names << w->accessibleName();
        for (const char* name : {"Waveform", "Open", "Save As", "Play", "Stop", "Pause", "Loop", "Record", "Play Time"})
            QVERIFY2(names.contains(name), name);
        // Buttons answer Press.
        QAccessibleInterface* open = QAccessible::queryAccessibleInterface(rig.Find<QToolButton>("cmdFileOpen"));
        QVERIFY(open->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        QStringList items;
        // Items of the three menus plus the menu bar's own titles, so a name counts whether it is
        // an item or a bar title.
        for (const char* menu : {"mnuFile", "mnuEdit", "mnuControl"}) items += ItemNames(rig.Find<QMenu>(menu));
        items += ItemNames(rig.window.menuBar());
        for (const char* name : {"Open", "Save", "Save As", "Compressed Save", "Save As GSM610", "Close", "Cut", "Copy",
                                 "Paste", "Delete", "Undo", "Redo", "Clipboard", "About"})
            QVERIFY2(items.contains(name), qPrintable(name + (": " + items.join(", "))));
        // The clipboard window's menu must hold exactly these four items in this order.
        QCOMPARE(ItemNames(rig.window.ClipWindow()->Menu()),
                 QStringList({"Play", "Stop", "Save Clipboard", "Load Clipboard"}));

        // The clipboard window, the progress window and a box.
        rig.Open(rig.VoiceFile());
        // KeyRight(true) selects one step from the caret, so Copy has something to take and the
        // clipboard window appears.
        rig.Session().KeyRight(true);
        rig.Session().CopyRutin();
        ClipBordWindow* clip = rig.window.ClipWindow();
        QVERIFY(clip->isVisible());
        QCOMPARE(clip->windowTitle(), QString("Murmex Editor ClipBord"));
        QVERIFY2(murmex::test::UnnamedWidgets(clip).isEmpty(), qPrintable(murmex::test::UnnamedWidgets(clip).join(", ")));
        QCOMPARE(clip->Picture()->accessibleName(), QString("Clipboard"));
        // A Japanese progress text must show as the English title of the progress window.
        rig.window.ShowProgress("保存中.......", 10);
        QCOMPARE(rig.window.Status()->windowTitle(), QString("Saving......."));
        QVERIFY(murmex::test::UnnamedWidgets(rig.window.Status()).isEmpty());
        rig.window.HideProgress();
        QStringList boxNames;
        // Each box adds its accessible name followed by its unnamed widgets, so the expected list
        // of exactly two names also proves neither box has an unnamed widget.
        rig.user.onBox = [&](QWidget* box) {
            boxNames << box->accessibleName() << murmex::test::UnnamedWidgets(box);
        };
        rig.window.AboutCommand();
        rig.window.Tell("録音を始まります。", "Murmex Editor", Icon::Information);
        QCOMPARE(boxNames, QStringList({"Murmex Editor Ver 4.0.102", "Murmex Editor"}));
        QCOMPARE(rig.user.boxes.last(), QString("Recording starts now."));
    }

    void OpenThroughTheDialogAndDrawTheSound() {
        EditorRig rig;
        // With no file open, Play is off but Record is already available.
        QVERIFY(!rig.Find<QToolButton>("cmdSndPlay")->isEnabled());
        QVERIFY(rig.Find<QToolButton>("cmdSndRecord")->isEnabled());
        // The scripted user returns this path from the next file dialog instead of a person
        // choosing it.
        rig.user.files.push_back(rig.VoiceFile());
        QTest::mouseClick(rig.Find<QToolButton>("cmdFileOpen"), Qt::LeftButton);
        QCOMPARE(rig.user.fileDialogs, 1);
        // The default voice file is 240000 bytes.
        QCOMPARE(rig.Session().MainWave.Size, 240000);
        QCOMPARE(rig.window.windowTitle(), QString("voice.wav - Murmex Editor"));
        QVERIFY(rig.Find<QToolButton>("cmdSndPlay")->isEnabled());
        QVERIFY(!rig.Find<QToolButton>("cmdSndStop")->isEnabled());
        // Position and total for the 30-second file, with the caret at the start.
        QCOMPARE(rig.Find<QLabel>("labTime")->text(), QString("00:00:00 / 00:30:00"));
        // The tone fills the picture's height well beyond the centre line;
        // the caret is a green column at 0 XOR-ed into it.
        const QImage& wave = rig.window.WaveBitmap();
        int drawn = 0;
        // Counts the green pixels in column 200 of the drawn bitmap; more than half of the height
        // must be tone.
        for (int y = 0; y < wave.height(); ++y) drawn += wave.pixel(200, y) == qRgb(0, 255, 0);
        QVERIFY2(drawn > wave.height() / 2, qPrintable(QString::number(drawn)));
        // Image() is the shown picture, the bitmap with the caret XOR-ed in; the alpha byte is
        // masked off before comparing.
        QCOMPARE(rig.window.Waveform()->Image().pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    }

    void DraggingSelectsOpensThePopupAndDescribesTheSelection() {
        EditorRig rig;
        rig.Open(rig.VoiceFile());
        WavePicture* picture = rig.window.Waveform();
        // A drag either way gives the same selection: SPos is always the byte of the left column
        // and EPos the byte of the right one.
        for (auto [from, to] : {std::pair{100, 200}, std::pair{200, 100}}) {
            QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(from, 30));
            QTest::mouseMove(picture, QPoint((from + to) / 2, 30));
            QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(to, 30));
            const SelectionPoints& now = rig.Session().Select().now;
            // MainColumns maps a pixel column of the picture to a byte offset in the main wave.
            QCOMPARE(now.SPos, std::int64_t{rig.Session().MainColumns[100]});
            QCOMPARE(now.EPos, std::int64_t{rig.Session().MainColumns[200]});
            // Polled, since the pop-up opens after the release has been handled.
            QTRY_VERIFY(rig.window.PopupMenu()->isVisible());
            QVERIFY(rig.Find<QAction>("mnuEditCut")->isEnabled());
            // Closed so the next drag starts with no pop-up in the way.
            rig.window.PopupMenu()->close();
        }
        // The band is XOR-ed over the columns of the selection only.
        const QImage& shown = picture->Image();
        const QImage& wave = rig.window.WaveBitmap();
        // XOR of shown and drawn pixels inside the selection (column 150 of 100 to 200) is the
        // band colour XOR black; column 99, just outside, is untouched.
        QCOMPARE(shown.pixel(150, 1) ^ wave.pixel(150, 1), qRgb(15, 14, 175) ^ qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(99, 1), wave.pixel(99, 1));
        // The picture's description must be the session's own text for the selection.
        QCOMPARE(picture->accessibleDescription(), QString::fromStdString(rig.Session().Description()));

        // A right press opens the pop-up with Play enabled.
        QTest::mousePress(picture, Qt::RightButton, {}, QPoint(50, 30));
        QTRY_VERIFY(rig.window.PopupMenu()->isVisible());
        QVERIFY(rig.Find<QAction>("mnuPopupPlay")->isEnabled());
        QVERIFY(!rig.Find<QAction>("mnuPopupStop")->isEnabled());
        rig.window.PopupMenu()->close();
    }

    void KeysMoveTheCaretAndTheSelectionBeforeAnyControl() {
        EditorRig rig;
        rig.Open(rig.VoiceFile());
        // The focus on a button: the window still takes the keys first.
        rig.Find<QToolButton>("cmdFileOpen")->setFocus();
        // Falls back to the window when the offscreen platform reports no focus widget.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &rig.window;
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            std::int64_t start, end;
        };
        // Each Right or Left moves 24000 bytes, three seconds at 8000 bytes a second; Shift keeps
        // the start and moves the end, an unshifted key collapses the selection to its start
        // (Left) or end (Right), and Left at 0 stays at 0.
        const Step steps[] = {
            {Qt::Key_Right, {}, 24000, 24000},        {Qt::Key_Right, {}, 48000, 48000},
            {Qt::Key_Right, Qt::ShiftModifier, 48000, 72000}, {Qt::Key_Right, Qt::ShiftModifier, 48000, 96000},
            {Qt::Key_Left, {}, 48000, 48000},         {Qt::Key_Left, Qt::ShiftModifier, 24000, 48000},
            {Qt::Key_Right, {}, 48000, 48000},        {Qt::Key_Left, {}, 24000, 24000},
            {Qt::Key_Left, {}, 0, 0},                 {Qt::Key_Left, {}, 0, 0},
        };
        for (const Step& step : steps) {
            QTest::keyClick(focus, step.key, step.modifiers);
            // The Shift key itself is released after each shifted step, as a user would, before
            // the next step.
            if (step.modifiers & Qt::ShiftModifier) QTest::keyRelease(focus, Qt::Key_Shift);
            const SelectionPoints& now = rig.Session().Select().now;
            QCOMPARE(now.SPos, step.start);
            QCOMPARE(now.EPos, step.end);
        }
        // The Open button had the focus, yet the keys never triggered its file dialog.
        QCOMPARE(rig.user.fileDialogs, 0);  // the focused Open button never saw them
        // The menu bar walked with the keys (after Alt) keeps its arrows.
        QTest::keyClick(focus, Qt::Key_Alt);
        // After Alt the menu bar has the focus, and its Right walks the menus instead of moving
        // the caret, which stays at 0; Escape leaves the bar.
        QTRY_VERIFY(rig.window.menuBar()->hasFocus());
        QTest::keyClick(rig.window.menuBar(), Qt::Key_Right);
        QCOMPARE(rig.Session().Select().now.SPos, 0);
        QTest::keyClick(rig.window.menuBar(), Qt::Key_Escape);

        // Space plays, Space again stops (the device plays in real time).
        QTest::keyClick(focus, Qt::Key_Space);
        // Playing turns on Stop and turns off Record.
        QVERIFY(rig.Session().Playing());
        QVERIFY(rig.Find<QToolButton>("cmdSndStop")->isEnabled());
        QVERIFY(!rig.Find<QToolButton>("cmdSndRecord")->isEnabled());
        QTest::keyClick(focus, Qt::Key_Space);
        QVERIFY(!rig.Session().Playing());
        QVERIFY(rig.Find<QToolButton>("cmdSndPlay")->isEnabled());
    }

    void EditKeysAndMenusCutCopyPasteDeleteUndoAndRedo() {
        EditorRig rig;
        rig.Open(rig.VoiceFile());
        const auto original = MainBytes(rig.Session());
        QWidget* w = rig.window.Waveform();
        // Nothing selected: Cut, Copy and Delete are refused.
        for (auto key : {Qt::Key_X, Qt::Key_C}) QTest::keyClick(w, key, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        QCOMPARE(rig.Session().ClipWave.Size, 0);
        QCOMPARE(rig.Session().MainWave.Size, 240000);
        QVERIFY(!rig.window.ClipWindow()->isVisible());

        // 00:03:00 - 00:09:00 selected, copied.
        QTest::keyClick(w, Qt::Key_Right);
        QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(w, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyRelease(w, Qt::Key_Shift);
        // Caret to 24000, then two shifted steps to 72000: three to nine seconds.
        QCOMPARE(w->accessibleDescription(), QString("00:03:00 - 00:09:00, bytes 24000-72000 of 240000"));
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
        // 72000 - 24000 = 48000 bytes are copied.
        QCOMPARE(rig.Session().ClipWave.Size, 48000);
        QVERIFY(rig.window.ClipWindow()->isVisible());
        // Copying does not mark the sound as changed.
        QVERIFY(!rig.Session().Dirty);
        // The WAV image on the system clipboard.
        const QByteArray wav = QGuiApplication::clipboard()->mimeData()->data("audio/wav");
        QVERIFY(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
        QVERIFY(wav.endsWith(QByteArray(reinterpret_cast<const char*>(original.data()) + 24000, 48000)));

        // Cut through the menu: the stretch leaves the sound.
        QAction* cut = rig.Find<QAction>("mnuEditCut");
        // Emitting aboutToShow runs the menu's enabling step without opening the menu.
        rig.Find<QMenu>("mnuEdit")->aboutToShow();
        QVERIFY(cut->isEnabled());
        cut->trigger();
        auto expected = original;
        expected.erase(expected.begin() + 24000, expected.begin() + 72000);
        QVERIFY(MainBytes(rig.Session()) == expected);
        QVERIFY(rig.Session().Dirty);
        // Once the stretch is cut there is no selection, and Cut is off.
        QVERIFY(!cut->isEnabled());
        // Ctrl+Z restores the original bytes and Ctrl+Y cuts them again.
        QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(MainBytes(rig.Session()) == original);
        QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(MainBytes(rig.Session()) == expected);
        // Paste at the caret puts the stretch back and selects it.
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(MainBytes(rig.Session()) == original);
        QCOMPARE(rig.Session().Select().now.SPos, 24000);
        QCOMPARE(rig.Session().Select().now.EPos, 72000);
        QTest::keyClick(w, Qt::Key_Delete);
        QVERIFY(MainBytes(rig.Session()) == expected);
        // The Delete is undoable, and as a new edit it leaves nothing to redo.
        QVERIFY(rig.Find<QAction>("mnuEditUndo")->isEnabled());
        QVERIFY(!rig.Find<QAction>("mnuEditRedo")->isEnabled());
    }

    void TheClipboardWindowDocksAboveAndMovesAndMinimizesWithTheMainWindow() {
        EditorRig rig;
        rig.Open(rig.VoiceFile());
        rig.Session().KeyRight(true);
        rig.Session().CopyRutin();
        ClipBordWindow* clip = rig.window.ClipWindow();
        // Docking is only checked once the clipboard window is exposed and has its frame.
        QVERIFY(QTest::qWaitForWindowExposed(clip));
        QVERIFY(DockedAbove(*clip, rig.window));

        // Dragging the main window's background moves both.
        const QPoint before = rig.window.pos();
        QWidget* background = rig.window.centralWidget();
        // Three pixels in from the bottom-right corner of the central widget: the background, not
        // a control.
        const QPoint grip(background->width() - 3, background->height() - 3);
        QTest::mousePress(background, Qt::LeftButton, {}, grip);
        QTest::mouseMove(background, grip + QPoint(-40, 25));
        QTest::mouseRelease(background, Qt::LeftButton, {}, grip + QPoint(-40, 25));
        // The main window moves by exactly the drag; the clipboard window follows and stays
        // docked.
        QTRY_COMPARE(rig.window.pos(), before + QPoint(-40, 25));
        QTRY_VERIFY(DockedAbove(*clip, rig.window));

        // Dragging the clipboard window's background brings the main window along.
        QWidget* clipBackground = clip->findChild<QWidget*>("clipClient");
        // Three pixels in from the bottom-left corner of the clipboard window's client area.
        const QPoint clipGrip(3, clipBackground->height() - 3);
        QTest::mousePress(clipBackground, Qt::LeftButton, {}, clipGrip);
        QTest::mouseMove(clipBackground, clipGrip + QPoint(30, -20));
        QTest::mouseRelease(clipBackground, Qt::LeftButton, {}, clipGrip + QPoint(30, -20));
        // (-40, 25) from the first drag plus (30, -20) from this one gives (-10, 5) from the
        // starting position.
        QTRY_COMPARE(rig.window.pos(), before + QPoint(-10, 5));
        QVERIFY(DockedAbove(*clip, rig.window));

        rig.window.setWindowState(Qt::WindowMinimized);
        // Minimizing the main window minimizes the clipboard window, and restoring it restores
        // both.
        QTRY_VERIFY(clip->isMinimized());
        rig.window.setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(!clip->isMinimized());

        // Closed with its close box: the control menu's Clipboard shows it again.
        clip->close();
        QVERIFY(!clip->isVisible());
        QAction* show = rig.Find<QAction>("mnuClipboard");
        rig.Find<QMenu>("mnuControl")->aboutToShow();
        QVERIFY(show->isEnabled());
        show->trigger();
        QVERIFY(clip->isVisible());
        QVERIFY(DockedAbove(*clip, rig.window));
    }

    void TheProgressWindowRepaintsAtMostEvery30Ms() {
        EditorRig rig;
        // 200000 steps, each set below, to provoke far more repaints than the limit allows.
        rig.window.ShowProgress("保存中.......", 200000);
        StatusWindow* status = rig.window.Status();
        QVERIFY(status->isVisible());
        const int before = status->Repaints();
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= 200000; ++i) rig.window.SetProgress(i);
        const qint64 spent = clock.elapsed();
        // At most one repaint per kRepaintMs plus the first: with 30 ms and 95 ms spent, 1 + 95 /
        // 30 = 4.
        QVERIFY2(status->Repaints() - before <= 1 + spent / StatusWindow::kRepaintMs,
                 qPrintable(QString("%1 repaints in %2 ms").arg(status->Repaints() - before).arg(spent)));
        // Skipped repaints do not lose the final value.
        QCOMPARE(status->Bar()->value(), 200000);
        rig.window.HideProgress();
        QVERIFY(!status->isVisible());
    }

    void PlayPauseStopAndRecordFollowTheSession() {
        EditorRig rig;
        // The Music folder points into the scratch folder for this test and is unset at its end.
        qputenv("XDG_MUSIC_DIR", rig.dir.path().toLocal8Bit());
        rig.Open(rig.VoiceFile());
        auto* play = rig.Find<QToolButton>("cmdSndPlay");
        auto* pause = rig.Find<QToolButton>("cmdSndPause");
        auto* stop = rig.Find<QToolButton>("cmdSndStop");
        auto* record = rig.Find<QToolButton>("cmdSndRecord");
        // Enabled states in the order Play, Pause, Stop, Record.
        const auto buttons = [&] {
            return QList<bool>{play->isEnabled(), pause->isEnabled(), stop->isEnabled(), record->isEnabled()};
        };
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(rig.Session().Playing());
        // While playing only Pause and Stop are on.
        QCOMPARE(buttons(), (QList<bool>{false, true, true, false}));
        // The 53 ms timer moves the play cursor, a line XOR-ed over the waveform.
        QTRY_VERIFY(rig.Session().PlayCursorColumn() > 0);
        const int cursor = rig.Session().PlayCursorColumn();
        // XOR of shown and drawn pixels at the cursor gives green.
        QCOMPARE(rig.window.Waveform()->Image().pixel(cursor, 1) ^ rig.window.WaveBitmap().pixel(cursor, 1), qRgb(0, 255, 0) ^ qRgb(0, 0, 0));
        QVERIFY(rig.Find<QLabel>("labTime")->text() != "00:00:00 / 00:30:00");
        QTest::mouseClick(pause, Qt::LeftButton);
        QVERIFY(rig.Session().Paused());
        // Paused: Play resumes and Stop ends playback.
        QCOMPARE(buttons(), (QList<bool>{true, false, true, false}));
        // Space on the window resumes a paused playback instead of stopping it.
        QTest::keyClick(&rig.window, Qt::Key_Space);  // resumes
        QVERIFY(rig.Session().Playing() && !rig.Session().Paused());
        QTest::mouseClick(stop, Qt::LeftButton);
        // Stopped: Play and Record are on again.
        QCOMPARE(buttons(), (QList<bool>{true, false, false, true}));

        // Recording: the waveform shows the input and ignores the mouse;
        // Stop loads what was recorded as an unsaved sound.
        QTest::mouseClick(record, Qt::LeftButton);
        // Recording starts only after its information box.
        QCOMPARE(rig.user.boxes.last(), QString("Recording starts now."));
        QVERIFY(rig.Session().Recording());
        QCOMPARE(buttons(), (QList<bool>{false, false, true, false}));
        QTest::mousePress(rig.window.Waveform(), Qt::LeftButton, {}, QPoint(100, 30));
        QTest::mouseRelease(rig.window.Waveform(), Qt::LeftButton, {}, QPoint(200, 30));
        // A drag during recording makes no selection.
        QVERIFY(!rig.Session().HasSelection());
        // About 300 ms of input is recorded before the title is checked and recording stops.
        QTest::qWait(300);
        QVERIFY(rig.window.windowTitle().startsWith("Noname Voice Recording File"));
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(!rig.Session().Recording());
        QVERIFY(rig.Session().MainWave.Size > 0);
        QVERIFY(rig.Session().Dirty);
        QCOMPARE(buttons(), (QList<bool>{true, false, false, true}));
        qunsetenv("XDG_MUSIC_DIR");
    }

    void TheClipboardWindowsMenuPlaysSavesAndLoads() {
        EditorRig rig;
        rig.Open(rig.VoiceFile());
        rig.Session().KeyRight(true);
        rig.Session().CopyRutin();
        ClipBordWindow* clip = rig.window.ClipWindow();
        // aboutToShow runs the enabling step for the clipboard menu.
        clip->Menu()->aboutToShow();
        QVERIFY(clip->PlayAction()->isEnabled());
        QVERIFY(!clip->StopAction()->isEnabled());
        clip->PlayAction()->trigger();
        QVERIFY(rig.Session().ClipPlaying());
        QVERIFY(!clip->PlayAction()->isEnabled());
        QVERIFY(clip->StopAction()->isEnabled());
        clip->StopAction()->trigger();
        QVERIFY(!rig.Session().ClipPlaying());

        const QString saved = rig.dir.filePath("clip.wav");
        rig.user.files.push_back(saved);
        // The save dialog returns the queued path, and the window's caption takes the file's name.
        clip->SaveAction()->trigger();
        QVERIFY(QFile::exists(saved));
        QCOMPARE(clip->windowTitle(), QString("clip.wav - Murmex Editor ClipBord"));

        // A clipboard file of another type is refused and empties the clipboard.
        const QString other = rig.dir.filePath("other.wav");
        // WriteToneWav writes a format other than the voice file's, which the load refuses.
        murmex::test::WriteToneWav(other.toStdString(), 8000, 16000);
        // Loading first asks whether to save the clipboard; the scripted No skips that.
        rig.user.answers = {false};  // do not save the clipboard first
        rig.user.files.push_back(other);
        clip->LoadAction()->trigger();
        QCOMPARE(rig.user.boxes.last(), QString("This file was recorded in another format than the voice data."));
        // The refused load leaves the clipboard empty, not as it was.
        QCOMPARE(rig.Session().ClipWave.Size, 0);
        // The file saved before loads.
        rig.user.files.push_back(saved);
        clip->LoadAction()->trigger();
        // The saved file holds the 24000 bytes of one Right step copied above.
        QCOMPARE(rig.Session().ClipWave.Size, 24000);
    }

    void LoopButtonIsCheckedWhileOn() {
        EditorRig rig;
        auto* loop = rig.Find<QToolButton>("cmdLoop");
        // Each click toggles LoopOn, the button's checked state and its tooltip together.
        QTest::mouseClick(loop, Qt::LeftButton);
        QVERIFY(rig.Session().LoopOn);
        QVERIFY(loop->isChecked());
        QCOMPARE(loop->toolTip(), QString("Loop ON"));
        QTest::mouseClick(loop, Qt::LeftButton);
        QVERIFY(!rig.Session().LoopOn);
        QVERIFY(!loop->isChecked());
        QCOMPARE(loop->toolTip(), QString("Loop OFF"));
    }

    void ClosingWithUnsavedSoundAsksAndACancelledSaveKeepsTheWindow() {
        EditorRig rig;
        rig.Open(rig.VoiceFile());
        rig.Session().KeyRight(true);
        // Deleting one step marks the sound as unsaved, so closing must ask.
        rig.Session().DeleteRutin();
        // Yes starts a save whose file dialog gets no path, so the save is cancelled and close()
        // returns false.
        rig.user.answers = {true};  // Yes, save; the dialog is cancelled
        QVERIFY(!rig.window.close());
        QVERIFY(rig.window.isVisible());
        QCOMPARE(rig.user.boxes.last(), QString("The voice data has not been saved. Save it?"));
        // No discards the changes and the window closes.
        rig.user.answers = {false};
        QVERIFY(rig.window.close());
    }
};

QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
