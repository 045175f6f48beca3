// The command column between the PC panes and the recorder list: Connect,
// the recorder's folder box, ToVr, ToPC, Delete and the text-to-speech pad.
// It only shows state and says what the user asked for; the main frame acts.
#pragma once

#include <QKeySequence>
#include <QWidget>

class QComboBox;
class QToolButton;

namespace murmex::ui {

class CIconMenu : public QWidget {
    Q_OBJECT
public:
    explicit CIconMenu(QWidget* parent = nullptr);

    // Between ShowConnected(true) and ShowConnected(false), also while a job
    // holds the window disabled.
    bool IsConnected() const;
    // Connected: "All" and the folder names, "All" selected; not connected:
    // "All" alone, everything but Connect and TTS disabled.
    void ShowConnected(bool connected, const QStringList& folderNames = {});
    // The folder box's selection: 0 "All", s > 0 folder s - 1.
    int FolderSelection() const;
    void EnableToVr(bool on);
    void EnableRecorderSelection(bool on);  // ToPC and Delete
    // A card that can only be read keeps ToVr and Delete off whatever is
    // selected; a disconnect ends it.
    void SetCardReadOnly(bool on);
    void ShowTts(bool visible, bool enabled);

    QToolButton* ConnectButton() const { return connect_; }
    QToolButton* ToVrButton() const { return toVr_; }
    QToolButton* ToPcButton() const { return toPc_; }
    QToolButton* DeleteButton() const { return delete_; }
    QToolButton* TtsButton() const { return tts_; }
    QComboBox* FolderBox() const { return folders_; }

signals:
    // modifiers: the keys held while clicking (the card-image chord).
    void ConnectClicked(Qt::KeyboardModifiers modifiers);
    void FolderChanged();
    void ToVrClicked();
    void ToPcClicked();
    void DeleteClicked();
    void TtsClicked();

private:
    bool connected_ = false;
    bool cardReadOnly_ = false;
    QToolButton* MakeButton(int id, const QString& text, const QString& icon, const QKeySequence& keys = {});

    QToolButton* connect_;
    QComboBox* folders_;
    QToolButton* toVr_;
    QToolButton* toPc_;
    QToolButton* delete_;
    QToolButton* tts_;
};

}  // namespace murmex::ui
