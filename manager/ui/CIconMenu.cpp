/*
 * Builds the command column as a vertical stack of tool buttons around the recorder folder box,
 * and turns the user's clicks into signals for the main frame. One flag, connected_, is set only
 * by ShowConnected. It gates the folder-change, ToVr, ToPC and Delete signals, while Connect and
 * TTS always signal. A second flag, cardReadOnly_, is ANDed into every later enabling of ToVr and
 * Delete, and a disconnect clears it. The constructor ends in the disconnected state, with "All"
 * alone in the folder box.
 */
#include "CIconMenu.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "LabelledComboBox.h"
#include "UiIds.h"

namespace murmex::ui {

namespace {

// A command button that shows a ring in the highlight colour while it has
// the focus, however the style draws focus.
class CommandButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // The style draws first; the 2-pixel ring is painted over it only while the button has the
    // focus.
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Insetting by 2 pixels keeps the whole 2-pixel pen inside the button's rectangle.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 3, 3);
    }
};

}  // namespace

CIconMenu::CIconMenu(QWidget* parent) : QWidget(parent) {
    setObjectName("CIconMenu");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 4, 2, 4);
    layout->setSpacing(6);
    connect_ = MakeButton(kIdConnect, tr("Connect"), ":/icons/connect.png");
    // Checkable so that its checked look can show the connection state.
    connect_->setCheckable(true);
    folders_ = new LabelledComboBox(this);
    folders_->setObjectName(QString::number(kIdFolderBox));
    folders_->setAccessibleName(tr("Folder"));
    folders_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box is sized for about three characters plus the icon, so long folder names do not widen
    // the column.
    folders_->setMinimumContentsLength(3);
    toVr_ = MakeButton(kIdToVr, tr("ToVr"), ":/icons/tovr.png", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right));
    toPc_ = MakeButton(kIdToPc, tr("ToPC"), ":/icons/topc.png", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left));
    delete_ = MakeButton(kIdDelete, tr("Delete"), ":/icons/delete.png");
    tts_ = MakeButton(kIdTts, tr("TTS"), ":/icons/tts.png");
    layout->addWidget(connect_);
    layout->addWidget(folders_);
    for (QToolButton* b : {toVr_, toPc_, delete_, tts_}) layout->addWidget(b);
    layout->addStretch(1);

    // A checkable button flips itself on click; its state follows the
    // connection instead, set by ShowConnected.
    QObject::connect(connect_, &QToolButton::clicked, this, [this] {
        // Undoes the toggle the click just made; the modifiers are read at click time so the main
        // frame can tell the chord apart.
        connect_->setChecked(IsConnected());
        emit ConnectClicked(QApplication::keyboardModifiers());
    });
    QObject::connect(folders_, &QComboBox::currentIndexChanged, this, [this] {
        if (IsConnected()) emit FolderChanged();
    });
    // The recorder buttons only act while connected.
    QObject::connect(toVr_, &QToolButton::clicked, this, [this] { if (IsConnected()) emit ToVrClicked(); });
    QObject::connect(toPc_, &QToolButton::clicked, this, [this] { if (IsConnected()) emit ToPcClicked(); });
    QObject::connect(delete_, &QToolButton::clicked, this, [this] { if (IsConnected()) emit DeleteClicked(); });
    QObject::connect(tts_, &QToolButton::clicked, this, &CIconMenu::TtsClicked);
    // Leaves ToVr, ToPC and Delete disabled until the main frame enables them.
    ShowConnected(false);
}

QToolButton* CIconMenu::MakeButton(int id, const QString& text, const QString& icon, const QKeySequence& keys) {
    auto* b = new CommandButton(this);
    b->setObjectName(QString::number(id));
    b->setText(text);
    b->setAccessibleName(text);
    b->setShortcut(keys);
    // For example, ToVr with Ctrl+Shift+Right gives "ToVr (Ctrl+Shift+Right)", written as the
    // platform shows keys; a button without keys shows its text alone.
    b->setToolTip(keys.isEmpty() ? text : tr("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText)));
    // Reached with Tab as well as with the mouse, and showing it.
    b->setFocusPolicy(Qt::StrongFocus);
    b->setIcon(QIcon(icon));
    b->setIconSize({32, 32});
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Every button takes the column's full width at its natural height.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

bool CIconMenu::IsConnected() const { return connected_; }

void CIconMenu::ShowConnected(bool connected, const QStringList& folderNames) {
    // Blocks currentIndexChanged while the items are rebuilt, so refilling never emits
    // FolderChanged.
    const QSignalBlocker quiet(folders_);
    folders_->clear();
    folders_->addItem(tr("All"));
    if (connected) folders_->addItems(folderNames);
    folders_->setCurrentIndex(0);
    connected_ = connected;
    folders_->setEnabled(connected);
    connect_->setChecked(connected);
    connect_->setIcon(QIcon(connected ? ":/icons/connected.png" : ":/icons/connect.png"));
    // Connecting enables no recorder buttons; the selection handlers call EnableToVr and
    // EnableRecorderSelection for that.
    if (!connected) {
        cardReadOnly_ = false;
        toVr_->setEnabled(false);
        EnableRecorderSelection(false);
    }
}

// An empty box gives -1, which is clamped to 0 ("All").
int CIconMenu::FolderSelection() const { return std::max(0, folders_->currentIndex()); }

void CIconMenu::EnableToVr(bool on) { toVr_->setEnabled(on && !cardReadOnly_); }

void CIconMenu::EnableRecorderSelection(bool on) {
    toPc_->setEnabled(on);
    // ToPC only reads from the card, so a read-only card leaves it to the selection alone.
    delete_->setEnabled(on && !cardReadOnly_);
}

// Turning the flag off re-enables nothing; the next EnableToVr or EnableRecorderSelection call
// does.
void CIconMenu::SetCardReadOnly(bool on) {
    cardReadOnly_ = on;
    if (on) {
        toVr_->setEnabled(false);
        delete_->setEnabled(false);
    }
}

void CIconMenu::ShowTts(bool visible, bool enabled) {
    tts_->setVisible(visible);
    tts_->setEnabled(enabled);
}

}  // namespace murmex::ui
