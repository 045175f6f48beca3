// What the manager's drags carry and what a drop brings: messages of the
// recorder list by their item data, PC files as a text/uri-list.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

class QMimeData;

namespace murmex::ui {

// Messages dragged from the recorder list: their item data.
inline constexpr const char* kMessagesFormat = "application/x-murmex-messages";
// Marks a drag that began in our own file list.
inline constexpr const char* kOwnFilesFormat = "application/x-murmex-pc-files";

QByteArray EncodeMessages(const std::vector<std::uint32_t>& items);
// At most as many items as a card can hold; anything else is dropped.
std::vector<std::uint32_t> DecodeMessages(const QByteArray& data);
// The local files of a dropped text/uri-list; other entries are left out.
std::vector<std::string> DroppedFiles(const QMimeData* data);
// A drag of PC files out of the file list.
QMimeData* FilesDrag(const std::vector<std::string>& paths);

}  // namespace murmex::ui
