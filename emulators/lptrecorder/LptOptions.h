// The emulated recorder's option string:
// IMAGE[,port=0x278][,absent][,stall=N][,flip=N][,slow=US][,access-ns=NS][,log=FILE]
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace murmex::lptrecorder {

struct LptOptions {
    std::string image;
    std::uint16_t port = 0x378;
    bool absent = false;                   // the port is there, no recorder on it
    std::optional<std::uint64_t> stall;    // silent from this reply byte on (counted from 0 over the run)
    std::set<std::uint64_t> flips;         // bit 0 of these reply bytes flipped (flip=N, as often as wanted)
    std::uint64_t slowUs = 0;              // a reply is there only this long after its request
    std::uint64_t accessNs = 1000;         // virtual time one register access takes
    std::string log;                       // one line per request, with the access count
};

// Throws std::invalid_argument naming the option it cannot read.
LptOptions ParseLptOptions(const std::string& text);

}  // namespace murmex::lptrecorder
