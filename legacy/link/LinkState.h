// The recorder link's process-wide state: which way the recorder is reached,
// the port in use, the delays of the bit protocol, and the port driver's
// handle on the port's registers. One thread drives the link at a time.
#pragma once

#include <cstdint>

#include "PortDriver.h"

namespace murmex::legacy {

inline constexpr char kModeDirect = '9';
inline constexpr char kModeDriver = 'N';
inline constexpr char kModeUsb = 'U';

struct LinkState {
    char mode = kModeDriver;
    std::uint16_t port = 0x378;
    std::uint32_t readByteDelayUs = 20;
    std::uint32_t commandWaitUs = 1067;
    std::uint32_t writeByteDelayUs = 30;
    port::PortDriverHandle baseRange;  // mode 'N': the port's registers
};

LinkState& Link();

// The port of a candidate number (1-3); 0 for any other.
std::uint16_t CandidatePort(int index);

}  // namespace murmex::legacy
