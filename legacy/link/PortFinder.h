// Finding the recorder on a parallel port, calibrating the port's delays,
// and getting back in step with a recorder that lost count of the bits.
#pragma once

#include <cstdint>

#include "PortLines.h"

namespace murmex::legacy {

// Times the port's sends and reads and sets the byte delays from them; the
// read byte delay.
std::uint32_t CalibratePort(PortLines& lines, std::uint16_t port);

// init_LPT_9x / init_LPT_NT: `which` 0 tries every candidate, 1-3 that one.
// The port that answered the ping, else 0.
std::uint16_t FindRecorder(char mode, int which);

// LPT_Clock_Correctly_9x / _NT: `index` 0 for the port in use, 1-3 a
// candidate. The port once the recorder answers again, else 0.
std::uint16_t ResynchroniseRecorder(char mode, int index);

}  // namespace murmex::legacy
