/*
 * Packs message item data into drag payloads and reads them back, and turns PC file paths into
 * text/uri-list data and back.
 */
#include "PaneDrops.h"

#include <QMimeData>

#include <algorithm>

#include "ClipboardFiles.h"

namespace murmex::ui {

namespace {

// More than the slots of every folder of any card.
constexpr std::size_t kMaxItems = 65536;

}  // namespace

// Each item becomes 4 bytes, low byte first; for example 0x01020304 becomes 04 03 02 01.
QByteArray EncodeMessages(const std::vector<std::uint32_t>& items) {
    QByteArray data(static_cast<qsizetype>(items.size() * 4), '\0');
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::uint32_t v = items[i];
        for (int b = 0; b < 4; ++b) data[static_cast<qsizetype>(i * 4 + b)] = static_cast<char>(v >> (8 * b));
    }
    return data;
}

std::vector<std::uint32_t> DecodeMessages(const QByteArray& data) {
    std::vector<std::uint32_t> items;
    // Trailing bytes that do not make a whole item are ignored: a 10-byte payload gives 2 items.
    const std::size_t count = std::min(static_cast<std::size_t>(data.size()) / 4, kMaxItems);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = 0;
        // The bytes are read from the highest down, shifting each in below the last, which undoes
        // the encoding's low-byte-first order.
        for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<std::uint8_t>(data[static_cast<qsizetype>(i * 4 + b)]);
        items.push_back(v);
    }
    return items;
}

// A null payload, or one without a uri-list, gives an empty list.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
    if (!data || !data->hasFormat(views::kUriListFormat)) return {};
    return views::ParseUriList(data->data(views::kUriListFormat).toStdString()).paths;
}

QMimeData* FilesDrag(const std::vector<std::string>& paths) {
    auto* data = new QMimeData;
    data->setData(views::kUriListFormat, QByteArray::fromStdString(views::EncodeUriList(paths)));
    // The empty entry only marks the drag as starting in our file list, so a drop can tell it from
    // files dragged in from outside.
    data->setData(kOwnFilesFormat, {});
    return data;
}

}  // namespace murmex::ui
