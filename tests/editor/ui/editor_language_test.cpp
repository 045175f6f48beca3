// The editor speaks Japanese, its own language, under a Japanese locale and
// English under any other: captions, buttons, menus, accessible names, the
// core's boxes and Qt's own buttons on them.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include "EditorTranslations.h"
#include "EditorUiRig.h"
#include "UnnamedWidgets.h"

using namespace murmex::editor;
using namespace murmex::editor::ui;
using murmex::editor::test::EditorRig;

namespace {

// Every QTranslator parented to the application is removed and deleted before the new locale's
// translators go in, so no text from the previous data row survives into this one; the default
// locale is set as well, so code that reads QLocale() sees the same language.
void UseLocale(const QLocale& locale) {
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QLocale::setDefault(locale);
    InstallEditorTranslations(*qApp, locale);
}

// Reads the name an assistive tool hears, not accessibleName(), so a name the accessibility layer
// derives from a button's text also counts; an object with no accessible interface is dereferenced
// as null.
QString AccessibleName(QObject* object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); }

// The menu's accessible child at index is its item, so index 0 is the first action in the menu.
QString ItemName(QWidget* menu, int index) {
    return QAccessible::queryAccessibleInterface(menu)->child(index)->text(QAccessible::Name);
}

}  // namespace

class EditorLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void CaptionsNamesAndBoxesFollowTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("names");  // Open, Play, waveform, Cut, clip menu, loop
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("yes");
        // Japanese row: menu items carry their mnemonic letter in parentheses, and Qt's own Yes
        // button is expected in Japanese too.
        QTest::newRow("ja") << "ja_JP" << QStringList{"開く", "再生", "編集窓", "切り取り(T)", "クリップボード(C)", "繰り返し機能"}
                            << "ボイスデータが残ります。保存しますか？" << "はい(&Y)";
        QTest::newRow("en") << "en_US" << QStringList{"Open", "Play", "Waveform", "Cut", "Clipboard", "Loop"}
                            << "The voice data has not been saved. Save it?" << "&Yes";
        // A language the editor has no texts for: English.
        QTest::newRow("de") << "de_DE" << QStringList{"Open", "Play", "Waveform", "Cut", "Clipboard", "Loop"}
                            << "The voice data has not been saved. Save it?" << "&Yes";
    }
    void CaptionsNamesAndBoxesFollowTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QStringList, names);
        QFETCH(QString, question);
        QFETCH(QString, yes);
        // The locale is switched before the rig exists, so the window is built with the new
        // translators already installed.
        UseLocale(QLocale(locale));
        EditorRig rig;
        // The caption is the same in every language.
        QCOMPARE(rig.window.windowTitle(), QString("Murmex Editor"));
        QCOMPARE(AccessibleName(rig.Find<QToolButton>("cmdFileOpen")), names[0]);
        QCOMPARE(AccessibleName(rig.Find<QToolButton>("cmdSndPlay")), names[1]);
        QCOMPARE(AccessibleName(rig.window.Waveform()), names[2]);
        QCOMPARE(ItemName(rig.Find<QMenu>("mnuEdit"), 0), names[3]);
        // The first item of the clipboard window's own menu bar is the clipboard menu's title.
        QCOMPARE(ItemName(rig.window.ClipWindow()->findChild<QMenuBar*>(), 0), names[4]);
        QCOMPARE(AccessibleName(rig.Find<QToolButton>("cmdLoop")), names[5]);
        // No widget in the main window may be left without an accessible name, whatever the
        // language.
        QVERIFY(murmex::test::UnnamedWidgets(&rig.window).isEmpty());

        QString yesText;
        // onBox runs while the box is up, so the Yes button's text is read from the live
        // QMessageBox.
        rig.user.onBox = [&](QWidget* box) { yesText = static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->text(); };
        rig.user.answers = {false};
        // The core always passes the Japanese question; under en and de the box must show the
        // English text, which boxes.last() records.
        QCOMPARE(rig.window.Ask("ボイスデータが残ります。保存しますか？", "Murmex Editor", Buttons::YesNo, Icon::Question), Answer::No);
        QCOMPARE(rig.user.boxes.last(), question);
        QCOMPARE(yesText, yes);
    }
};

QTEST_MAIN(EditorLanguageTest)
#include "editor_language_test.moc"
