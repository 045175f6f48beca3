// What the recorder list shows, for the terminal: messages in folder then
// slot order, the aligned table with its status line, JSON (always valid
// UTF-8), and finding a message by its listed name or FOLDER:SLOT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CRecorder.h"
#include "RecorderRows.h"
#include "StoredName.h"

namespace murmex::cli {

// The listing and the column texts are the recorder list window's own.
using views::Listed;
using views::ListMessages;
std::optional<std::uint32_t> FindFolder(const CRecorder& recorder, const std::string& name);

std::string TableText(const CRecorder& recorder, const std::vector<MessageInfo>& messages);
std::string ListingJson(const CRecorder& recorder, const std::vector<MessageInfo>& messages);
std::string InfoText(const CRecorder& recorder, bool json);

// Item data of the message a MSG operand names, or an error text.
struct Resolved {
    std::optional<std::uint32_t> item;
    std::string error;
};
Resolved ResolveMessage(const CRecorder& recorder, const std::vector<MessageInfo>& listed, const std::string& operand);

}  // namespace murmex::cli
