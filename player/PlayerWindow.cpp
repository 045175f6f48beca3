#include "PlayerWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "CarriedCodec.h"
#include "FrameStatistics.h"
#include "MxdFileLoad.h"
#include "PlayerKeys.h"
#include "PlayerSettings.h"
#include "PlayerVersion.h"
#include "PositionSlider.h"

namespace murmex::player {

namespace {

const QString kCaption = QStringLiteral("MXDPlayer");
const QString kDeviceCaption = QStringLiteral("MMSYSTEM32");
// Play pressed with all four modifiers held shows the frame statistics.
constexpr Qt::KeyboardModifiers kStatisticsChord =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

QPushButton* TransportButton(const QString& text, const QIcon& icon, const char* name) {
    auto* button = new QPushButton(icon, text);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    return button;
}

// The width a line edit needs to show `text` whole, as its size hint
// reckons: the text, the edit's own side margins and cursor, its text
// margins and the style's frame.
int WidthShowing(const QLineEdit* edit, const QString& text) {
    constexpr int kSideMargins = 2 * 2, kCursor = 1;
    const QMargins margins = edit->textMargins();
    const int inner = edit->fontMetrics().horizontalAdvance(text) + kSideMargins + kCursor + margins.left() +
                      margins.right();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit->height()), edit).width();
}

}  // namespace

PlayerWindow::PlayerWindow(bool quiet, QWidget* parent)
    : QMainWindow(parent), quiet_(quiet), engine_(std::make_unique<PlaybackEngine>(*this, codec_.Decoder())) {
    setWindowTitle(kCaption);
    setWindowIcon(ThemeIcon("audio-x-generic", QStyle::SP_MediaVolume));
    BuildControls();
    BuildMenus();
    UpdateButtons();
    new PlayerKeys(this, {[this] { PlayOrPauseCommand(); }, [this](int seconds) { SeekByCommand(seconds); }});
    // Esc leaves the player as its close button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    connect(&tick_, &QTimer::timeout, this, [this] { engine_->Tick(); });
    tick_.start(100);
}

PlayerWindow::~PlayerWindow() {
    tick_.stop();
    engine_->Stop();
}

void PlayerWindow::BuildControls() {
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    position_ = new PositionSlider;
    position_->setObjectName("position");
    position_->setAccessibleName(tr("Position"));
    position_->setPageStep(kPositionRange / 20);
    column->addWidget(position_);

    auto* row = new QHBoxLayout;
    play_ = TransportButton(tr("Play"), ThemeIcon("media-playback-start", QStyle::SP_MediaPlay), "play");
    pause_ = TransportButton(tr("Pause"), ThemeIcon("media-playback-pause", QStyle::SP_MediaPause), "pause");
    stop_ = TransportButton(tr("Stop"), ThemeIcon("media-playback-stop", QStyle::SP_MediaStop), "stop");
    row->addWidget(play_);
    row->addWidget(pause_);
    row->addWidget(stop_);
    time_ = new QLineEdit;
    time_->setObjectName("time");
    time_->setAccessibleName(tr("Time"));
    time_->setReadOnly(true);
    time_->setFrame(false);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time_->setFocusPolicy(Qt::TabFocus);
    SetTimeText(QString::fromStdString(TimeText(0, 0)));
    row->addWidget(time_, 1);
    column->addLayout(row);

    auto* levels = new QHBoxLayout;
    auto* speaker = new QLabel;
    speaker->setObjectName("volumeIcon");
    speaker->setAccessibleName(tr("Volume"));
    speaker->setPixmap(ThemeIcon("audio-volume-high", QStyle::SP_MediaVolume).pixmap(16, 16));
    volume_ = new QSlider(Qt::Horizontal);
    volume_->setObjectName("volume");
    volume_->setAccessibleName(tr("Volume"));
    volume_->setRange(0, kVolumeRange);
    volume_->setValue(SavedVolumeSlider());
    // One step of the arrow keys is one step of the boost above the middle,
    // and as much again of the volume below it: a step that can be heard.
    volume_->setSingleStep(256);
    volume_->setPageStep(256);
    levels->addWidget(speaker);
    levels->addWidget(volume_, 1);
    column->addLayout(levels);
    setCentralWidget(central);

    connect(play_, &QPushButton::clicked, this, &PlayerWindow::PlayCommand);
    connect(pause_, &QPushButton::clicked, this, &PlayerWindow::PauseCommand);
    connect(stop_, &QPushButton::clicked, this, &PlayerWindow::StopCommand);
    play_->installEventFilter(this);
    connect(position_, &QSlider::valueChanged, this, &PlayerWindow::PositionChanged);
    connect(position_, &QSlider::sliderReleased, this, &PlayerWindow::PositionReleased);
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        engine_->SetVolumeSlider(value);
        // A drag is kept once, where it is let go.
        if (keepVolume_ && !volume_->isSliderDown()) SaveVolumeSlider(value);
        UpdateButtons();
    });
    connect(volume_, &QSlider::sliderReleased, this, [this] { SaveVolumeSlider(volume_->value()); });
    engine_->SetVolumeSlider(volume_->value());  // the kept volume
}

void PlayerWindow::BuildMenus() {
    menuBar()->setObjectName("menuBar");
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open..."), this, &PlayerWindow::OpenCommand)->setObjectName("open");
    file->addAction(tr("E&xit"), this, &PlayerWindow::ExitCommand)->setObjectName("exit");
    QMenu* option = menuBar()->addMenu(tr("&Option"));
    repeat_ = option->addAction(tr("&Repeat"), this, &PlayerWindow::RepeatCommand);
    repeat_->setObjectName("repeat");
    repeat_->setCheckable(true);
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About MXDPlayer..."), this, &PlayerWindow::AboutCommand)->setObjectName("about");
}

void PlayerWindow::UpdateButtons() {
    const Transport state = engine_->State();
    play_->setEnabled(state == Transport::Stopped || state == Transport::Paused);
    pause_->setEnabled(state == Transport::Playing);
    stop_->setEnabled(state == Transport::Playing || state == Transport::Paused);
}

void PlayerWindow::ShowBox(QWidget* owner, const QString& caption, const QString& text, BoxTiming timing) {
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (quiet_) return;
    auto show = [owner, caption, text] {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
        box.exec();
    };
    if (timing == BoxTiming::Now) show();
    else QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

bool PlayerWindow::OpenPath(const QString& path) { return OpenLocalPath(QFile::encodeName(path)); }

bool PlayerWindow::OpenLocalPath(const QByteArray& localPath) {
    // The bytes open the file; the text only shows its name.
    const QString path = QFile::decodeName(localPath);
    const LoadedMxd loaded = LoadMxdFile(localPath.toStdString());
    if (loaded.outcome == LoadedMxd::Outcome::NotFound) {
        ShowBox(this, kCaption, tr("File can not found : %1").arg(path));
        return false;
    }
    if (!codec_.Loaded() && !LoadCarriedCodec()) {
        ShowBox(this, kCaption, tr("trc.dll not found."));
        return false;
    }
    if (loaded.outcome != LoadedMxd::Outcome::Loaded) {
        ShowBox(this, kCaption, tr("This is not an MXD file : %1").arg(path));
        return false;
    }
    engine_->Load(loaded.frameData);
    setWindowTitle(path + " - " + kCaption);
    // Up and Down on the position step as Left and Right do.
    const auto total = static_cast<int>(std::min<std::uint64_t>(engine_->TotalSeconds(), kPositionRange));
    position_->setSingleStep(total > PlayerKeys::kSeekSeconds ? PlayerKeys::kSeekSeconds * kPositionRange / total
                                                              : kPositionRange);
    UpdateButtons();
    return true;
}

bool PlayerWindow::LoadCarriedCodec() {
    // A copy that cannot be written is as missing as one that cannot load.
    const std::string path = WriteCarriedCodec();
    if (path.empty()) return false;
    codec_ = CodecLibrary(path);
    engine_->SetDecoder(codec_.Decoder());
    return codec_.Loaded();
}

void PlayerWindow::OpenCommand() {
    if (stop_->isEnabled()) StopCommand();
    const QString path = QFileDialog::getOpenFileName(this, QString(), LastFolder(),
                                                      tr("Murmex Sound file(*.mxd);;All Files(*.*)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (path.isEmpty()) return;
    SaveLastFolder(QFileInfo(path).absolutePath());
    OpenPath(path);
}

void PlayerWindow::ExitCommand() {
    if (stop_->isEnabled()) StopCommand();
    close();
}

void PlayerWindow::SetAutomation(PlayerAutomation* automation) {
    automation_ = automation;
    connect(automation, &PlayerAutomation::LastReleased, this, [this] {
        if (!isVisible()) QApplication::quit();
    });
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
    if (automation_ && automation_->Held()) {
        hide();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void PlayerWindow::SetVolumeSlider(int value) {
    keepVolume_ = false;
    volume_->setValue(value);
    keepVolume_ = true;
}

void PlayerWindow::SetRepeatChecked(bool on) {
    repeat_->setChecked(on);
    RepeatCommand();
}

void PlayerWindow::RepeatCommand() { engine_->SetRepeat(repeat_->isChecked()); }

void PlayerWindow::AboutCommand() {
    // Sound that was playing pauses while the box is open; a file the user
    // had paused stays paused.
    const bool playing = pause_->isEnabled();
    if (playing) PauseCommand();
    QMessageBox::about(this, tr("About MXDPlayer"),
                       tr("%1 version %2").arg(kCaption, QString::fromLatin1(kPlayerVersionText)));
    if (playing) PlayCommand();
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event) {
    // The modifiers of the press or key that clicks Play decide between
    // playing and the frame statistics.
    if (watched == play_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            playModifiers_ = static_cast<QInputEvent*>(event)->modifiers();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool PlayerWindow::ChordHeld() const {
    return (playModifiers_ & kStatisticsChord) == kStatisticsChord;
}

void PlayerWindow::ShowFrameStatistics() {
    // The formats are translated as they stand; one whose conversions differ
    // from the English is not used (FrameStatisticsText checks).
    StatisticsFormats formats;
    for (std::string* format : {&formats.count, &formats.positions, &formats.tail})
        *format = tr(format->c_str()).toStdString();
    ShowBox(this, kCaption, QString::fromStdString(FrameStatisticsText(engine_->FrameData(), formats)));
}

void PlayerWindow::PlayCommand() {
    const bool chord = ChordHeld();
    playModifiers_ = {};
    if (chord) {
        ShowFrameStatistics();
        return;
    }
    engine_->Play();
    UpdateButtons();
}

void PlayerWindow::PauseCommand() {
    engine_->Pause();
    UpdateButtons();
}

void PlayerWindow::StopCommand() {
    engine_->Stop();
    UpdateButtons();
}

void PlayerWindow::BufferFillCommand() { engine_->Refill(); }

void PlayerWindow::PlayOrPauseCommand() {
    if (pause_->isEnabled()) PauseCommand();
    else if (play_->isEnabled()) PlayCommand();
}

void PlayerWindow::SeekByCommand(int seconds) {
    if (position_->isSliderDown()) return;  // the thumb is in the user's hand
    engine_->SeekBy(seconds);
    UpdateButtons();
}

void PlayerWindow::SetTimeText(const QString& text) {
    time_->setText(text);
    time_->setMinimumWidth(WidthShowing(time_, text));
    position_->SetTimeText(text);
}

void PlayerWindow::RequestBufferFill() {
    QMetaObject::invokeMethod(this, &PlayerWindow::BufferFillCommand, Qt::QueuedConnection);
}

void PlayerWindow::ShowTime(const std::string& text, int positionSliderValue) {
    SetTimeText(QString::fromStdString(text));
    // The display's own move is no seek.
    const QSignalBlocker displayMove(position_);
    position_->setValue(positionSliderValue);
}

bool PlayerWindow::Dragging() const { return position_->isSliderDown(); }

void PlayerWindow::PositionChanged(int value) {
    if (!position_->isSliderDown()) {
        // A key, a click beside the thumb or an assistive tool: seek at once.
        engine_->Seek(value);
        UpdateButtons();
        return;
    }
    // Dragging: the sound waits while the thumb shows where it would go.
    if (engine_->State() == Transport::Playing) PauseCommand();
    SetTimeText(QString::fromStdString(
        TimeText(SecondsAtSlider(value, engine_->TotalSeconds()), engine_->TotalSeconds())));
}

void PlayerWindow::PositionReleased() {
    engine_->Seek(position_->value());
    UpdateButtons();
}

void PlayerWindow::ShowDeviceError(const std::string& text) {
    // No owner: the box stands for the sound device, not for this window.
    // It waits for the engine's call to return, so the tick's timer cannot
    // run the engine again inside a half-done call while the box is up.
    ShowBox(nullptr, kDeviceCaption, QString::fromStdString(text), BoxTiming::AfterThisCall);
    UpdateButtons();
    emit DeviceFailed();
}

void PlayerWindow::TransportChanged() {
    UpdateButtons();
    if (engine_->State() == Transport::Stopped) emit PlaybackEnded();
}

}  // namespace murmex::player
