// View → "Names on the Card": the code page the names of data messages are
// read and stored in. Automatic reads UTF-8, then code page 932, then 1252;
// a card written on a PC of another language needs its code page chosen.
// The choice is kept in the settings.
#pragma once

#include <QMenu>

#include "StoredName.h"

class QActionGroup;

namespace murmex::ui {

class NameEncodingMenu : public QMenu {
    Q_OBJECT
public:
    explicit NameEncodingMenu(QWidget* parent = nullptr);

    const StoredNameCodec& Codec() const { return codec_; }
    // Chooses by iconv name ("" automatic); false, and nothing changed, for
    // an encoding the menu does not offer.
    bool Choose(const QString& encoding);

signals:
    void CodecChanged();

private:
    QActionGroup* group_;
    StoredNameCodec codec_;
};

}  // namespace murmex::ui
