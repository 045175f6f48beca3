/*
 * Offers a menu of name code pages as an exclusive set of checkable actions, each carrying its
 * iconv name as action data, with an empty name for Automatic. Choose finds the action by that
 * data, builds the codec and ticks the action only if the codec can be made, and emits
 * CodecChanged when the encoding differs. A choice made in the menu is saved to the settings, and
 * the constructor restores the saved one.
 */
#include "NameEncodingMenu.h"

#include <QActionGroup>
#include <QSettings>

namespace murmex::ui {

namespace {

struct Choice {
    const char* encoding;  // iconv name; empty: automatic
    const char* label;
};

// The labels are marked for translation in the menu's context, so tr() in the constructor can find
// their translations.
constexpr Choice kChoices[] = {
    {"", QT_TRANSLATE_NOOP("murmex::ui::NameEncodingMenu", "&Automatic")},
    {"CP932", QT_TRANSLATE_NOOP("murmex::ui::NameEncodingMenu", "&Japanese (CP932)")},
    {"CP936", QT_TRANSLATE_NOOP("murmex::ui::NameEncodingMenu", "Chinese, &Simplified (CP936)")},
    {"CP950", QT_TRANSLATE_NOOP("murmex::ui::NameEncodingMenu", "Chinese, &Traditional (CP950)")},
    {"CP949", QT_TRANSLATE_NOOP("murmex::ui::NameEncodingMenu", "&Korean (CP949)")},
    {"CP1252", QT_TRANSLATE_NOOP("murmex::ui::NameEncodingMenu", "&Western European (CP1252)")},
};

constexpr const char* kSettingsKey = "NameEncoding";

}  // namespace

// The group is parented to the menu, and QActionGroup is exclusive by default, so checking one
// action unchecks the others.
NameEncodingMenu::NameEncodingMenu(QWidget* parent) : QMenu(tr("&Names on the Card"), parent), group_(new QActionGroup(this)) {
    setObjectName("NameEncoding");
    for (const Choice& choice : kChoices) {
        QAction* action = addAction(tr(choice.label));
        action->setCheckable(true);
        action->setData(QString::fromLatin1(choice.encoding));
        group_->addAction(action);
        // The setting is written only after Choose succeeds, so an encoding this system cannot
        // build is never remembered.
        connect(action, &QAction::triggered, this, [this, action] {
            if (Choose(action->data().toString())) QSettings().setValue(kSettingsKey, action->data());
        });
    }
    // A missing key reads as an empty string, which picks Automatic; a saved encoding that no
    // longer builds also falls back to Automatic.
    if (!Choose(QSettings().value(kSettingsKey).toString())) Choose({});
}

bool NameEncodingMenu::Choose(const QString& encoding) {
    QAction* chosen = nullptr;
    for (QAction* action : group_->actions())
        if (action->data().toString() == encoding) chosen = action;
    if (!chosen) return false;
    std::optional<StoredNameCodec> codec =
        encoding.isEmpty() ? StoredNameCodec() : StoredNameCodec::ForEncoding(encoding.toStdString());
    if (!codec) return false;  // this system's iconv lacks it
    chosen->setChecked(true);
    // Compared by encoding, so choosing the current entry again ticks it but emits nothing.
    const bool changed = codec->Encoding() != codec_.Encoding();
    codec_ = std::move(*codec);
    if (changed) emit CodecChanged();
    return true;
}

}  // namespace murmex::ui
