// Names of new PC entries: "New Folder", then "New Folder (2)", "(3)" … until
// one is free; a numbered copy of a file name; and which names are acceptable
// at all. A new entry never takes the place of an existing one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace murmex::views {

// n < 2: the name itself; else the name followed by " (n)".
std::string NumberedName(std::string_view name, int n);
// The same with the number before the extension: "report (2).doc". A name
// whose only dot is its first character has no extension.
std::string NumberedFileName(std::string_view name, int n);

// Not empty, not "." or "..", no '/' and no NUL byte.
bool IsAcceptableName(std::string_view name);

// Creates the folder `name` in `parent`, or the first free numbered name;
// returns the name it made, or nothing (errno tells why) when creation fails
// for another reason than the name being taken or no free number is found.
std::optional<std::string> CreateUniqueFolder(const std::string& parent, std::string_view name);

// The first of name, name (2), … (numbered as a file name) that does not
// exist in `folder` yet.
std::optional<std::string> FreeFileName(const std::string& folder, std::string_view name);

}  // namespace murmex::views
