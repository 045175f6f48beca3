// What `murmex bridge` does once its command line is understood: print the
// bridges, one bridge, or the events as they come. Each gives the exit status.
#pragma once

#include <optional>
#include <string>

namespace murmex::bridges {

int List(bool json);
// `which` is an ID or a LOCATION; without it the first bridge.
int Info(const std::optional<std::string>& which, bool json);
// For `seconds`, or until Ctrl+C or a termination request.
int Watch(bool json, std::optional<double> seconds);

}  // namespace murmex::bridges
