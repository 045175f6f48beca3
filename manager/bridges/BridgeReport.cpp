/*
 * Turns the device manager's BridgeInfo and BridgeEvent records into the text and JSON that
 * `murmex bridge` prints. The table pads each column to its widest cell, header included, and then
 * adds a udev hint for each bridge in the NoAccess state. The detail view adds the raw descriptors
 * in hex, the endpoints parsed from the configuration descriptor, the device power state for each
 * system state, and the driver's own lines. Every JSON output is an ordered_json dump, so keys
 * keep their insertion order, and it uses the replace error handler, so invalid UTF-8 in a device
 * string is replaced instead of throwing.
 */
#include "BridgeReport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ConfigurationDescriptor.h"

namespace murmex::bridges {

namespace {

using Json = nlohmann::ordered_json;
using usb::BridgeInfo;

// Four lowercase hex digits padded with zeros, e.g. 0x00ff gives "00ff"; the buffer holds the four
// digits and the terminator.
std::string Hex4(std::uint16_t value) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// Two lowercase hex digits, e.g. 10 gives "0a".
std::string Hex2(std::uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

// Bytes in order with no separator, e.g. {0x12, 0x01} gives "1201"; an empty vector gives an empty
// string.
std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t b : bytes) text += Hex2(b);
    return text;
}

// Empty fields show as "-", so a table cell is never blank and every detail line has a value.
std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

// The fields shared by a list entry and a detail object, in this key order; vendor and product are
// hex strings, not numbers.
Json Summary(const BridgeInfo& b) {
    return {{"id", b.id},           {"location", b.location},       {"vid", Hex4(b.vendor)},
            {"pid", Hex4(b.product)}, {"backend", b.backend},        {"driver", b.driver},
            {"device", b.deviceName}, {"state", usb::StateName(b.state)}, {"power", usb::PowerName(b.power)},
            {"handles", b.handles},   {"interface", b.interfacePath}};
}

// The system states, working to off.
constexpr std::array<usb::SystemPower, 6> kSystemStates = {usb::SystemPower::Working, usb::SystemPower::S1,
                                                          usb::SystemPower::S2,      usb::SystemPower::S3,
                                                          usb::SystemPower::Hibernate, usb::SystemPower::Shutdown};

// The low two bits of a USB endpoint's attributes select its transfer type, so the index is always
// 0 to 3; e.g. 0x02 gives "bulk" and 0x03 gives "interrupt".
std::string EndpointType(std::uint8_t attributes) {
    static constexpr const char* kTypes[] = {"control", "isochronous", "bulk", "interrupt"};
    return kTypes[attributes & 3];
}

std::string EndpointAddress(std::uint8_t address) { return "0x" + Hex2(address); }

// Bit 7 of a USB endpoint address is its direction, and set means device to host; e.g. 0x81 is
// "in" and 0x02 is "out".
std::string Direction(std::uint8_t address) { return (address & 0x80) ? "in" : "out"; }

// Prints sixteen bytes per line after a hex offset of at least four digits; e.g. 20 bytes give a
// line at 0000 with sixteen bytes and a line at 0010 with four. An empty vector prints only the
// title line.
void HexDump(std::ostringstream& out, const std::string& title, const std::vector<std::uint8_t>& bytes) {
    out << title << " (" << bytes.size() << " bytes):\n";
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%04zx", at);
        out << "  " << offset << " ";
        for (std::size_t i = at; i < std::min(bytes.size(), at + 16); ++i) out << ' ' << Hex2(bytes[i]);
        out << '\n';
    }
}

// The hint names the bridge's own VID:PID, so the user can check it against the IDs the rule
// lists.
std::string NoAccessHint(const BridgeInfo& b) {
    return "hint: this user may not open the bridge at " + b.location +
           ": install the udev rule (cmake --install puts 70-murmex-bridge.rules into /etc/udev/rules.d; "
           "MURMEX_BRIDGE_IDS must list " + Hex4(b.vendor) + ":" + Hex4(b.product) +
           "), then plug the bridge in again\n";
}

}  // namespace

std::string BridgeTable(const std::vector<BridgeInfo>& bridges) {
    if (bridges.empty()) return "No bridge found.\n";
    // Row 0 is the header; it goes through the same width and padding pass as the bridge rows.
    std::vector<std::array<std::string, 9>> rows = {
        {"ID", "LOCATION", "VID:PID", "BACKEND", "DRIVER", "DEVICE", "STATE", "POWER", "HANDLES"}};
    for (const BridgeInfo& b : bridges)
        rows.push_back({std::to_string(b.id), b.location, Hex4(b.vendor) + ":" + Hex4(b.product), OrDash(b.backend),
                        OrDash(b.driver), OrDash(b.deviceName), usb::StateName(b.state), usb::PowerName(b.power),
                        std::to_string(b.handles)});
    std::array<std::size_t, 9> widths{};
    // Each width is the longest cell in its column, header included, so a column is never narrower
    // than its title.
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Each cell but the last is padded to its column width plus two spaces; e.g. "ID" in a
            // column 3 wide gets 3 spaces. The last cell gets no padding, so lines carry no
            // trailing blanks.
            if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        text += line + "\n";
    }
    // Hints come after the whole table rather than under each row, which keeps the columns
    // aligned.
    for (const BridgeInfo& b : bridges)
        if (b.state == BridgeInfo::State::NoAccess) text += NoAccessHint(b);
    return text;
}

std::string BridgeListJson(const std::vector<BridgeInfo>& bridges) {
    Json list = Json::array();
    for (const BridgeInfo& b : bridges) list.push_back(Summary(b));
    // dump(-1) writes compact one-line JSON; the trailing newline ends the output the same way the
    // text forms do.
    return Json{{"bridges", list}}.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string BridgeDetail(const BridgeInfo& b, bool json) {
    // Parsed once for both forms. When parsing fails, the JSON gets an empty endpoint array and
    // the text gets a note instead.
    const auto configuration = usb::ParseConfigurationDescriptor(b.configurationDescriptor);
    if (json) {
        Json j = Summary(b);
        j["deviceDescriptor"] = HexBytes(b.deviceDescriptor);
        j["configurationDescriptor"] = HexBytes(b.configurationDescriptor);
        Json endpoints = Json::array();
        // Every alternate setting of every interface is listed, and each endpoint carries both
        // numbers.
        if (configuration)
            for (const auto& interface : configuration->interfaces)
                for (const auto& e : interface.endpoints)
                    endpoints.push_back({{"interface", interface.number},
                                         {"alternate", interface.alternate},
                                         {"address", EndpointAddress(e.address)},
                                         {"direction", Direction(e.address)},
                                         {"type", EndpointType(e.attributes)},
                                         {"maxPacket", e.maxPacket}});
        j["endpoints"] = endpoints;
        Json states = Json::object();
        // One key per system state, from working to off, naming the device power state the bridge
        // takes in that state.
        for (const auto system : kSystemStates) states[usb::PowerName(system)] = usb::PowerName(b.capabilities.For(system));
        j["capabilities"] = {{"removable", b.capabilities.removable},
                             {"surpriseRemovalOk", b.capabilities.surpriseRemovalOk},
                             {"deviceState", states}};
        j["driverDetails"] = b.driverDetails;
        return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    std::ostringstream out;
    out << "Bridge " << b.id << " at " << b.location << "\n"
        << "  VID:PID    " << Hex4(b.vendor) << ":" << Hex4(b.product) << "\n"
        << "  Backend    " << OrDash(b.backend) << "\n"
        << "  Driver     " << OrDash(b.driver) << "\n"
        << "  Device     " << OrDash(b.deviceName) << "\n"
        << "  State      " << usb::StateName(b.state) << "\n"
        << "  Power      " << usb::PowerName(b.power) << "\n"
        << "  Handles    " << b.handles << "\n"
        << "  Interface  " << OrDash(b.interfacePath) << "\n";
    if (b.state == BridgeInfo::State::NoAccess) out << NoAccessHint(b);
    out << "Capabilities: removable " << (b.capabilities.removable ? "yes" : "no") << ", surprise removal "
        << (b.capabilities.surpriseRemovalOk ? "ok" : "not ok") << "\n ";
    for (const auto system : kSystemStates)
        out << ' ' << usb::PowerName(system) << "->" << usb::PowerName(b.capabilities.For(system));
    out << "\n";
    HexDump(out, "Device descriptor", b.deviceDescriptor);
    HexDump(out, "Configuration descriptor", b.configurationDescriptor);
    out << "Endpoints:\n";
    if (!configuration) out << "  (the configuration descriptor could not be read)\n";
    else
        for (const auto& interface : configuration->interfaces)
            for (const auto& e : interface.endpoints)
                out << "  interface " << unsigned{interface.number} << " alternate " << unsigned{interface.alternate}
                    << ": " << EndpointAddress(e.address) << " " << Direction(e.address) << " "
                    << EndpointType(e.attributes) << ", " << e.maxPacket << " bytes\n";
    out << "Driver:\n";
    // An empty driver list still gets a line, so the "Driver:" heading is never left bare.
    if (b.driverDetails.empty()) out << "  (it tells nothing more)\n";
    for (const std::string& line : b.driverDetails) out << "  " << line << "\n";
    return out.str();
}

std::string BridgeEventLine(const usb::BridgeEvent& event, bool json) {
    using Kind = usb::BridgeEvent::Kind;
    // Any kind other than Arrived or Removed is reported as "power".
    const char* word = event.kind == Kind::Arrived ? "arrived" : event.kind == Kind::Removed ? "removed" : "power";
    if (json) {
        // Every object starts with the event word, the id and the location; the remaining keys
        // depend on the kind.
        Json j = {{"event", word}, {"id", event.id}, {"location", event.location}};
        if (event.kind == Kind::Arrived) {
            j["vid"] = Hex4(event.vendor);
            j["pid"] = Hex4(event.product);
            j["driver"] = event.driver;
        } else if (event.kind == Kind::Removed) {
            j["surprise"] = event.surprise;
        } else {
            j["power"] = usb::PowerName(event.power);
        }
        return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    // The text form is the word, the location and one kind-specific field, separated by spaces.
    std::string line = std::string(word) + " " + event.location + " ";
    if (event.kind == Kind::Arrived)
        line += Hex4(event.vendor) + ":" + Hex4(event.product) + " " + OrDash(event.driver);
    else if (event.kind == Kind::Removed)
        line += event.surprise ? "surprise" : "orderly";
    else
        line += usb::PowerName(event.power);
    return line + "\n";
}

}  // namespace murmex::bridges
