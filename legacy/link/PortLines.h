// The recorder's bit protocol on a parallel port's data and status lines,
// two ways: straight on the registers (mode '9') or as command lists to the
// port driver (mode 'N'). Data line 0 is the clock; a byte goes out least
// significant bit first on data line 7 (0x29 then 0x28 per bit, 0x80 added
// for a one) and comes in least significant bit first on status bit 6
// (0x25, read status, 0x24 per bit). 0x2C is the idle state.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace murmex::legacy {

class PortLines {
public:
    virtual ~PortLines() = default;

    // Puts the port into the link's mode: 0 when done; the driver's lines
    // give 1 when the extended registers cannot be opened, 2 when the
    // port's own cannot (the port stays open for the lines that follow).
    virtual int SetUp(std::uint16_t port, int mode) = 0;
    // False when nothing can answer at the port (direct lines without a
    // port there); the driver's lines find out in SetUp.
    virtual bool Present(std::uint16_t port) = 0;
    // Bytes sent / received, each followed by `delayUs`.
    virtual std::size_t Send(std::uint16_t port, std::span<const std::uint8_t> bytes, std::uint32_t delayUs) = 0;
    virtual std::size_t Receive(std::uint16_t port, std::span<std::uint8_t> bytes, std::uint32_t delayUs) = 0;
    // One clock pulse on the receive lines, its bit thrown away.
    virtual void ReceiveClockPulse(std::uint16_t port) = 0;
    // The two timings of the calibration, in clock milliseconds.
    virtual std::uint64_t TimeSendingMs(std::uint16_t port) = 0;
    virtual std::uint64_t TimeReceivingMs(std::uint16_t port) = 0;
    // Lets go of the driver's handle on the port (nothing for direct lines).
    virtual void Release() = 0;
};

// Mode '9' and mode 'N'.
PortLines& DirectLines();
PortLines& DriverLines();
// The lines of the mode in use ('9' direct, else the driver's).
PortLines& LinesOfMode(char mode);

// The data register values that clock one byte out (two per bit).
std::array<std::uint8_t, 16> SendBitValues(std::uint8_t byte);

}  // namespace murmex::legacy
