/*
 * Looks up the core's texts in the "EditorTexts" translation context by their exact source text.
 * It also strips mnemonic markers from menu and button texts to make the names that assistive
 * tools read.
 */
#include "EditorTexts.h"

#include <QCoreApplication>

namespace murmex::editor::ui {

namespace {

// This must match the context in QT_TRANSLATE_NOOP below, or lookups miss.
constexpr const char* kContext = "EditorTexts";

// Every text the core shows, so that the translation tools find them.
[[maybe_unused]] constexpr const char* kCoreTexts[] = {
    QT_TRANSLATE_NOOP("EditorTexts", "ボイスデータが残ります。保存しますか？"),
    QT_TRANSLATE_NOOP("EditorTexts", "ボイスデータが残ります。 保存しますか？"),
    QT_TRANSLATE_NOOP("EditorTexts", "保存しないボイスデータが残ります。録音を始まりますか？"),
    QT_TRANSLATE_NOOP("EditorTexts", "録音を始まります。"),
    QT_TRANSLATE_NOOP("EditorTexts", "クリップボードにデータが残ります。 保存しますか？"),
    QT_TRANSLATE_NOOP("EditorTexts", "音声データと違うタイプで録音したファイルです"),
    QT_TRANSLATE_NOOP("EditorTexts", "ファイルを読み......."),
    QT_TRANSLATE_NOOP("EditorTexts", "保存中......."),
    QT_TRANSLATE_NOOP("EditorTexts", "作業中......."),
    QT_TRANSLATE_NOOP("EditorTexts", "作業中........."),
};

}  // namespace

QString CoreText(const std::string& text) {
    // QCoreApplication::translate returns the source text when no translation is installed.
    return QCoreApplication::translate(kContext, text.c_str());
}

QString WithoutMnemonic(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // "&&" becomes one '&' and any other '&' is dropped. For example, "Save && &Load"
            // gives "Save & Load". A trailing lone '&' disappears.
            if (i + 1 < text.size() && text[i + 1] == '&') plain += '&', ++i;
            continue;
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace murmex::editor::ui
