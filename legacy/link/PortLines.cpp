/*
 * Implements the parallel-port bit protocol twice behind PortLines. Direct writes and reads the
 * port registers at once through the Ports set. Driver packs the same writes and reads into
 * command lists for a port driver handle kept in LinkState. A byte goes out as sixteen
 * data-register values from SendBitValues, with bit 7 carrying each bit. It comes back as eight
 * clocked status reads whose 0x40 bit gives one bit each, least significant first. LinesOfMode
 * picks between the two implementations by mode.
 */
#include "PortLines.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "LinkState.h"
#include "PluggedRecorder.h"
#include "PortClock.h"
#include "PortDriver.h"
#include "Ports.h"

namespace murmex::legacy {

namespace {

constexpr std::uint8_t kIdle = 0x2C;
constexpr std::uint8_t kSendHigh = 0x29;
constexpr std::uint8_t kSendLow = 0x28;
constexpr std::uint8_t kReceiveHigh = 0x25;
constexpr std::uint8_t kReceiveLow = 0x24;
constexpr std::uint8_t kDriverControl = 0xDC;
constexpr std::uint8_t kRegister3 = 0x20;
constexpr std::uint8_t kStatusBit = 0x40;
// kExtendedControl is kExtendedRange + kControl: Direct writes base + 0x402, and Driver opens the
// range at base + 0x400 and writes its offset 2.
constexpr unsigned kData = 0, kStatus = 1, kControl = 2, kAboveControl = 3, kExtendedControl = 0x402;
constexpr std::uint32_t kExtendedRange = 0x400;
// Direct times 8000 rounds of port writes; the driver times 1000 runs of a whole command list.
constexpr int kDirectTimingRounds = 8000;
constexpr int kDriverTimingRounds = 1000;

// Mode 1 gives 1 × 32 + 0x14 = 0x34.
std::uint8_t ExtendedControlValue(int mode) { return static_cast<std::uint8_t>(mode * 32 + 0x14); }

// Bits come in least significant first.
std::uint8_t FromStatusBits(std::span<const std::uint8_t, 8> statuses) {
    std::uint8_t byte = 0;
    for (unsigned bit = 0; bit < 8; ++bit)
        if (statuses[bit] & kStatusBit) byte = static_cast<std::uint8_t>(byte | 1u << bit);
    return byte;
}

// Whole milliseconds, truncated: 1.9 ms reads as 1.
std::uint64_t ElapsedMs(std::uint64_t startNs) { return (port::CurrentClock().NowNs() - startNs) / 1'000'000; }

// The emulated recorder, when one is asked for, sits at its port before any is opened.
port::Ports& PortsAsSet() {
    lptrecorder::FollowEnvironment();
    return port::Ports::Instance();
}

// Writes and reads the registers at once; each transfer leaves the data register at kIdle.
class Direct final : public PortLines {
public:
    int SetUp(std::uint16_t port, int mode) override {
        port::Ports& ports = PortsAsSet();
        // Set-up order: the extended control, then data to idle, then offset 3. It always reports
        // success.
        ports.Out(port + kExtendedControl, ExtendedControlValue(mode));
        ports.Out(port + kData, kIdle);
        ports.Out(port + kAboveControl, kRegister3);
        return 0;
    }

    // Present means the Ports set could open the port.
    bool Present(std::uint16_t port) override { return PortsAsSet().Open(port); }

    std::size_t Send(std::uint16_t port, std::span<const std::uint8_t> bytes, std::uint32_t delayUs) override {
        port::Ports& ports = PortsAsSet();
        for (std::uint8_t byte : bytes) {
            // Sixteen data writes per byte, then one more kSendLow and the byte delay.
            for (std::uint8_t value : SendBitValues(byte)) ports.Out(port + kData, value);
            ports.Out(port + kData, kSendLow);
            port::WaitMicroseconds(delayUs);
        }
        ports.Out(port + kData, kIdle);
        // Every byte counts as sent; this path has no failure to report.
        return bytes.size();
    }

    std::size_t Receive(std::uint16_t port, std::span<std::uint8_t> bytes, std::uint32_t delayUs) override {
        port::Ports& ports = PortsAsSet();
        ports.Out(port + kStatus, 0);
        for (std::uint8_t& byte : bytes) {
            std::array<std::uint8_t, 8> statuses{};
            // Eight clocked reads per byte, the first giving bit 0; the bits are decoded after the
            // delay.
            for (std::uint8_t& status : statuses) status = ClockIn(ports, port);
            ports.Out(port + kData, kReceiveLow);
            port::WaitMicroseconds(delayUs);
            byte = FromStatusBits(statuses);
        }
        ports.Out(port + kData, kIdle);
        return bytes.size();
    }

    // One clocked read, its status thrown away: resynchronising uses it to shift the recorder by
    // one bit.
    void ReceiveClockPulse(std::uint16_t port) override { ClockIn(PortsAsSet(), port); }

    // Times 16000 data writes.
    std::uint64_t TimeSendingMs(std::uint16_t port) override {
        port::Ports& ports = PortsAsSet();
        const std::uint64_t start = port::CurrentClock().NowNs();
        for (int i = 0; i < kDirectTimingRounds; ++i) {
            ports.Out(port + kData, kSendHigh);
            ports.Out(port + kData, kSendHigh);
        }
        return ElapsedMs(start);
    }

    // Times 8000 rounds of write, status read, write.
    std::uint64_t TimeReceivingMs(std::uint16_t port) override {
        port::Ports& ports = PortsAsSet();
        const std::uint64_t start = port::CurrentClock().NowNs();
        for (int i = 0; i < kDirectTimingRounds; ++i) {
            ports.Out(port + kData, kIdle);
            ports.In(port + kStatus);
            ports.Out(port + kData, kIdle);
        }
        return ElapsedMs(start);
    }

    // Nothing is held open here, so there is nothing to release.
    void Release() override {}

private:
    // One bit: raise with kReceiveHigh, read the status, drop with kReceiveLow.
    static std::uint8_t ClockIn(port::Ports& ports, std::uint16_t port) {
        ports.Out(port + kData, kReceiveHigh);
        const std::uint8_t status = ports.In(port + kStatus);
        ports.Out(port + kData, kReceiveLow);
        return status;
    }
};

// A command list for the driver, and the values its reads bring back; the
// longest list the link sends fits without touching the heap.
class Commands {
public:
    // A write is 3 bytes (command, offset, value) and a read is 2.
    Commands& Write(unsigned offset, std::uint8_t value) {
        Put({port::kCommandWrite, static_cast<std::uint8_t>(offset), value});
        return *this;
    }
    // Each read also reserves one output byte for its value.
    Commands& Read(unsigned offset) {
        Put({port::kCommandRead, static_cast<std::uint8_t>(offset)});
        ++reads_;
        return *this;
    }
    // The same pulse as Direct's ClockIn, as three commands.
    Commands& ClockIn() { return Write(kData, kReceiveHigh).Read(kStatus).Write(kData, kReceiveLow); }
    // False when the driver refuses.
    bool Run(port::PortDriverHandle& handle) {
        std::uint32_t returned = 0;
        // Output is the 4 count bytes plus one per read, e.g. 8 clocked reads give 12 bytes.
        return handle.Control(port::kPortDriverControl, std::span(bytes_).first(length_),
                              std::span(output_).first(kCountBytes + reads_), returned);
    }
    // The values read come after the count bytes, in the order of the Read calls.
    std::span<const std::uint8_t> Values() const { return std::span(output_).subspan(kCountBytes, reads_); }

private:
    // The largest list the link builds, Receive's, is 3 + 8 × (3 + 2 + 3) + 3 = 70 bytes with 8
    // reads, within both limits.
    static constexpr std::size_t kMostBytes = 96;
    static constexpr std::size_t kMostReads = 16;
    static constexpr std::size_t kCountBytes = 4;

    void Put(std::initializer_list<std::uint8_t> command) {
        // It aborts rather than write past the fixed arrays.
        if (length_ + command.size() > kMostBytes || reads_ >= kMostReads) std::abort();  // a list the link never makes
        for (std::uint8_t byte : command) bytes_[length_++] = byte;
    }

    // Left uninitialised; only the first length_ bytes are sent.
    std::array<std::uint8_t, kMostBytes> bytes_;
    std::size_t length_ = 0;
    std::array<std::uint8_t, kCountBytes + kMostReads> output_{};
    std::size_t reads_ = 0;
};

std::string DriverDeviceName(std::uint32_t base) {
    char name[64];
    // The base goes in as lowercase hex, e.g. 0x378 gives "io378,4".
    std::snprintf(name, sizeof name, "\\\\.\\VEXIo\\isa\\io%x,4\\override", static_cast<unsigned>(base));
    return name;
}

// Sends each transfer as one command list through the handle in LinkState, so the handle stays
// open between calls until Release; after set-up the port argument is not used.
class Driver final : public PortLines {
public:
    int SetUp(std::uint16_t port, int mode) override {
        PortsAsSet();
        port::PortDriverHandle extended;
        // The extended range is opened, written and closed first; 1 if it cannot be opened, 2 if
        // the base range cannot.
        if (!extended.Open(DriverDeviceName(port + kExtendedRange))) return 1;
        Commands().Write(kControl, ExtendedControlValue(mode)).Run(extended);
        extended.Close();
        if (!Handle().Open(DriverDeviceName(port))) return 2;
        Commands().Write(kData, kIdle).Write(kAboveControl, kRegister3).Run(Handle());
        return 0;
    }

    // Always present: a missing port only shows up when set-up fails.
    bool Present(std::uint16_t) override { return true; }

    std::size_t Send(std::uint16_t, std::span<const std::uint8_t> bytes, std::uint32_t delayUs) override {
        // Called only for the environment step; the returned set is not used.
        PortsAsSet();
        std::size_t sent = 0;
        for (std::uint8_t byte : bytes) {
            Commands commands;
            commands.Write(kControl, kDriverControl);
            for (std::uint8_t value : SendBitValues(byte)) commands.Write(kData, value);
            commands.Write(kData, kIdle);
            // Only bytes whose list the driver accepted are counted; the delay follows every byte.
            if (commands.Run(Handle())) ++sent;
            port::WaitMicroseconds(delayUs);
        }
        return sent;
    }

    std::size_t Receive(std::uint16_t, std::span<std::uint8_t> bytes, std::uint32_t delayUs) override {
        PortsAsSet();
        std::size_t received = 0;
        // One list, built once, is run again for each byte, since every byte needs the same eight
        // clocked reads.
        Commands commands;
        commands.Write(kControl, kDriverControl);
        for (int bit = 0; bit < 8; ++bit) commands.ClockIn();
        commands.Write(kData, kIdle);
        for (std::uint8_t& byte : bytes) {
            if (commands.Run(Handle())) {
                byte = FromStatusBits(commands.Values().first<8>());
                ++received;
            } else {
                // A refused run stores 0xFF and is not counted.
                byte = 0xFF;
            }
            port::WaitMicroseconds(delayUs);
        }
        return received;
    }

    void ReceiveClockPulse(std::uint16_t) override {
        PortsAsSet();
        Commands().Write(kControl, kDriverControl).ClockIn().Run(Handle());
    }

    std::uint64_t TimeSendingMs(std::uint16_t) override {
        Commands commands;
        commands.Write(kControl, kDriverControl);
        // Eighteen writes in all, as many as a sent byte's list has.
        for (int i = 0; i < 17; ++i) commands.Write(kData, kIdle);
        return TimeRequests(commands);
    }

    std::uint64_t TimeReceivingMs(std::uint16_t) override {
        Commands commands;
        commands.Write(kControl, kDriverControl);
        // The same shape as Receive's list, 70 bytes with 8 reads, but with idle values.
        for (int i = 0; i < 8; ++i) commands.Write(kData, kIdle).Read(kStatus).Write(kData, kIdle);
        commands.Write(kData, kIdle);
        return TimeRequests(commands);
    }

    void Release() override { Handle().Close(); }

private:
    // The handle lives in LinkState, not in this object, so every user of the link shares it.
    static port::PortDriverHandle& Handle() { return Link().baseRange; }

    std::uint64_t TimeRequests(Commands& commands) {
        PortsAsSet();
        const std::uint64_t start = port::CurrentClock().NowNs();
        // Runs are timed whether the driver accepts them or not.
        for (int i = 0; i < kDriverTimingRounds; ++i) commands.Run(Handle());
        return ElapsedMs(start);
    }
};

}  // namespace

// Bit 0 comes first; e.g. 0x80 gives seven 0x29, 0x28 pairs and then 0xA9, 0xA8.
std::array<std::uint8_t, 16> SendBitValues(std::uint8_t byte) {
    std::array<std::uint8_t, 16> values{};
    for (unsigned bit = 0; bit < 8; ++bit) {
        const std::uint8_t line = (byte >> bit) & 1 ? 0x80 : 0x00;
        values[2 * bit] = line | kSendHigh;
        values[2 * bit + 1] = line | kSendLow;
    }
    return values;
}

PortLines& DirectLines() {
    static Direct lines;
    return lines;
}

PortLines& DriverLines() {
    static Driver lines;
    return lines;
}

// Any mode other than direct, 'U' included, gets the driver lines.
PortLines& LinesOfMode(char mode) { return mode == kModeDirect ? DirectLines() : DriverLines(); }

}  // namespace murmex::legacy
