// What the window tests share: a scripted user who answers message boxes and
// dialogs as they open, card images with messages on them, and waiting for
// a job's worker to end.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "CMainFrame.h"
#include "ConvertDialog.h"
#include "JobTestSupport.h"
#include "SelectModeDialog.h"
#include "ScriptedUser.h"
#include "TransferProgressDialog.h"
#include "UnnamedWidgets.h"
#include "WaveConvertDialog.h"

class QWidget;

namespace murmex::test {

// A formatted card image of the variant with `voice` voice messages (SP, one
// block each) in its first folder, written back so the image holds them.
struct CardWithMessages {
    CardWithMessages(std::uint32_t variant, int voice, std::uint32_t folder = 0);
    TempDir dir;
    std::string image;
};

// A main window on a PC folder of its own, shown, with the file list focused.
struct Desk {
    Desk();
    // Selects the file-list row of that name alone, as a click does: the
    // window active, the list focused and its selection facts recomputed.
    void Select(const QByteArray& name);
    bool Exists(const std::string& name) const;
    TempDir pc;
    ScriptedUser user;
    ui::CMainFrame frame;
};

// A window on a fresh PC folder beside a card image with `messages` voice
// messages, connected on Connect().
struct Bench {
    explicit Bench(int messages, std::uint32_t variant = 0xFF000021);
    bool Connect();
    // Waits until a job's worker has ended.
    void WaitForJob();
    TempDir pc;
    CardWithMessages card;
    ScriptedUser user;
    ui::CMainFrame frame;
};

// A mouse click on the row in the details view, with the keys held.
void ClickRow(ui::ListPane& pane, int row, Qt::KeyboardModifiers modifiers = {});
// The texts of one column, in list order.
QStringList Column(const ui::ListPane& pane, int column);

// The manager's four dialogs, shown: progress, convert (149), WAVE Convert
// (161) and the SP/LP question (160).
struct ShownDialogs {
    ShownDialogs();
    QList<QWidget*> All() { return {&progress, &convert, &wave, &select}; }
    int mode = 2;
    ui::TransferProgressDialog progress;
    ui::WaveConvertDialog wave;
    ui::ConvertDialog convert;
    ui::SelectModeDialog select;
};

}  // namespace murmex::test
