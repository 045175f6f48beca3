// How `murmex bridge` shows what the device manager knows of the bridges:
// the list table, one bridge in detail, and the lines of the watch, each as
// text or as JSON.
#pragma once

#include <string>
#include <vector>

#include "DeviceManager.h"

namespace murmex::bridges {

// The table with a line per bridge, and a hint for each bridge this user
// may not open.
std::string BridgeTable(const std::vector<usb::BridgeInfo>& bridges);
// {"bridges":[{...}, ...]} and a newline.
std::string BridgeListJson(const std::vector<usb::BridgeInfo>& bridges);
// Everything `bridge info` tells of one bridge.
std::string BridgeDetail(const usb::BridgeInfo& bridge, bool json);
// One line: "arrived LOCATION VID:PID DRIVER", "removed LOCATION surprise",
// "power LOCATION D2", or the same as a JSON object.
std::string BridgeEventLine(const usb::BridgeEvent& event, bool json);

}  // namespace murmex::bridges
