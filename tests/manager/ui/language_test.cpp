// The manager under a Japanese locale: the whole text table translated with
// its printf conversions and line breaks kept, and a main window whose menus,
// buttons, accessible names, status bar, column headers and boxes (Qt's own
// buttons on them too) read Japanese, from the user-interface thread and from
// a job's worker alike.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include "CFileListView.h"
#include "CIconMenu.h"
#include "CMainFrame.h"
#include "CVRListView.h"
#include "DeviceTexts.h"
#include "Language.h"
#include "Texts.h"
#include "UiTestSupport.h"

using namespace murmex;
using namespace murmex::ui;

namespace {

// Kana or a CJK ideograph somewhere in the text.
bool IsJapanese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF)) return true;
    }
    return false;
}

// Names a Japanese desktop program shows as they are.
bool SameInJapanese(const QString& text) { return QStringList{"SP", "LP", "TTS", "OK"}.contains(text); }

// The texts of the windows a user reads that are not Japanese: accessible
// names, button texts and the labels naming a value. Counts what it read.
QStringList NotJapanese(const QList<QWidget*>& windows, int& read) {
    QStringList faults;
    const auto check = [&](QWidget* w, const QString& what, const QString& text) {
        ++read;
        if (!IsJapanese(text) && !SameInJapanese(text))
            faults << QString("%1 %2 %3: \"%4\"").arg(w->metaObject()->className(), w->objectName(), what, text);
    };
    for (QWidget* window : windows) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->accessibleName().isEmpty()) check(w, "name", w->accessibleName());
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isVisibleTo(window))
                check(w, "text", button->text());
            if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) check(w, "label", label->text());
        }
    }
    return faults;
}

// Every menu title and command of the menu bar, submenus included.
QStringList NotJapaneseMenus(const QList<QAction*>& actions, int& read) {
    QStringList faults;
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        ++read;
        if (!IsJapanese(a->text())) faults << a->text();
        if (a->menu()) faults << NotJapaneseMenus(a->menu()->actions(), read);
    }
    return faults;
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void EveryTableTextHasAJapaneseTextWithTheSameConversionsAndLineBreaks() {
        QTranslator catalogue;
        QVERIFY(catalogue.load(":/i18n/murmexplus_ja.qm"));
        QStringList faults;
        for (const TextId id : TextIds()) {
            const std::string english(EnglishText(id));
            const QString source = QString::fromStdString(english);
            const QString japanese = catalogue.translate("MurmexTexts", english.c_str());
            const QString what = QString("%1 \"%2\"").arg(static_cast<int>(id)).arg(source);
            if (japanese.isNull()) {
                faults << what + ": no translation";
                continue;
            }
            // The product's name is the one text that stays English.
            if (IsJapanese(japanese) == (id == kManagerCaption)) faults << what + ": \"" + japanese + "\"";
            if (!SameConversions(japanese.toStdString(), english)) faults << what + ": conversions differ: " + japanese;
            if (japanese.count('\n') != source.count('\n') || japanese.endsWith('\n') != source.endsWith('\n'))
                faults << what + ": line breaks differ";
            // What the program reads through the table's hook.
            if (QString::fromStdString(Text(id)) != japanese) faults << what + ": Text() gives " + QString::fromStdString(Text(id));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void TheMainWindowAndItsDialogsReadJapanese() {
        test::Desk desk;
        CMainFrame& frame = desk.frame;
        QVERIFY(test::UnnamedWidgets(&frame).isEmpty());
        int menuTexts = 0;
        const QStringList menus = NotJapaneseMenus(frame.menuBar()->actions(), menuTexts);
        QVERIFY2(menus.isEmpty(), qPrintable(menus.join(", ")));
        QVERIFY(menuTexts >= 20);
        QVERIFY2(IsJapanese(frame.StatusText()), qPrintable(frame.StatusText()));
        QVERIFY(frame.windowTitle().endsWith(" - Murmex PLUS"));
        for (ListPane* pane : {static_cast<ListPane*>(frame.Files()), static_cast<ListPane*>(frame.RecorderList())})
            for (int c = 0; c < pane->Model()->columnCount(); ++c) {
                const QString header = pane->Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                QVERIFY2(IsJapanese(header), qPrintable(header));
            }

        test::ShownDialogs dialogs;
        const QList<QWidget*> windows = QList<QWidget*>{&frame} + dialogs.All();
        for (QWidget* w : windows) QVERIFY2(test::UnnamedWidgets(w).isEmpty(), qPrintable(test::UnnamedWidgets(w).join(", ")));
        int read = 0;
        const QStringList faults = NotJapanese(windows, read);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        // Toolbar, command column, panes, status and the four dialogs' parts.
        QVERIFY2(read >= 40, qPrintable(QString::number(read)));
        for (QWidget* dialog : {static_cast<QWidget*>(&dialogs.wave), static_cast<QWidget*>(&dialogs.convert),
                                static_cast<QWidget*>(&dialogs.select)})
            QVERIFY2(IsJapanese(dialog->windowTitle()), qPrintable(dialog->windowTitle()));
    }

    // A numbered box on the user-interface thread, and the replace question
    // a download asks from its worker with Qt's Yes, Yes to All, No and No to
    // All.
    void BoxesFromTheWindowAndFromAWorkerReadJapanese() {
        test::CardWithMessages card(0xFF000021, 2);
        test::Desk desk;
        CMainFrame& frame = desk.frame;
        const QString missing = QString::fromStdString(desk.pc.File("missing.tmf"));
        QVERIFY(!frame.ConnectImage(missing));
        QCOMPARE(desk.user.boxes.size(), 1);
        QVERIFY2(desk.user.boxes[0].contains(missing) && IsJapanese(desk.user.boxes[0]), qPrintable(desk.user.boxes[0]));

        QVERIFY(frame.ConnectImage(QString::fromStdString(card.image)));
        QTRY_COMPARE(frame.RecorderList()->Model()->rowCount(), 2);
        const QString first = frame.RecorderList()->Model()->Row(0).texts.value(0);
        test::WriteFileBytes(desk.pc.File(first.toStdString()), {'k', 'e', 'e', 'p'});
        QStringList buttons;
        desk.user.onBox = [&](QWidget* box) {
            for (QAbstractButton* b : static_cast<QMessageBox*>(box)->buttons()) buttons << b->text();
        };
        desk.user.answers = {false};
        frame.RecorderList()->SelectAll();
        frame.IconMenu()->EnableRecorderSelection(true);
        QSignalSpy done(&frame, &CMainFrame::JobFinished);
        QTest::mouseClick(frame.IconMenu()->ToPcButton(), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        QCOMPARE(desk.user.boxes.size(), 2);
        const QString question = desk.user.boxes[1];
        QVERIFY2(question.contains(first) && IsJapanese(question) && !question.contains("already exists"), qPrintable(question));
        QCOMPARE(buttons.size(), 4);
        for (const QString& b : buttons) QVERIFY2(IsJapanese(b), qPrintable(b));
        QCOMPARE(test::ReadFileBytes(desk.pc.File(first.toStdString())), (test::Bytes{'k', 'e', 'e', 'p'}));
    }

    // Last, as it takes the table's hook away: an English user keeps the
    // texts exactly as they were, with no translator and no hook at all.
    void AnEnglishUserGetsNoTranslatorAndNoHook() {
        const auto installed = qApp->findChildren<QTranslator*>().size();
        SetTextTranslator(nullptr);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        InstallTranslations(*qApp);
        QCOMPARE(qApp->findChildren<QTranslator*>().size(), installed);
        QCOMPARE(Text(text::kReady), std::string("Ready"));
    }
};

int main(int argc, char** argv) {
    // The locale need not be generated on the machine: QLocale reads the
    // names from the environment.
    qputenv("LANG", "ja_JP.UTF-8");
    qputenv("LC_ALL", "ja_JP.UTF-8");
    qputenv("LANGUAGE", "ja");
    QApplication app(argc, argv);
    InstallTranslations(app);
    LanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "language_test.moc"
