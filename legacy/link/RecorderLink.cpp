/*
 * Carries the recorder's page read, page write and block erase over the selected link. Mode 'U'
 * goes to the card bridge; any other mode builds a packet and clocks it through the lines of that
 * mode. A packet is the lead byte, a command letter, its arguments and an 8-bit sum, and the
 * recorder must answer 05 06 before a read's data follows. The port, the mode and every delay come
 * from the shared link state.
 */
#include "RecorderLink.h"

#include <algorithm>
#include <array>
#include <vector>

#include "LinkState.h"
#include "PortClock.h"
#include "PortLines.h"
#include "Ports.h"
#include "UsbLink.h"

namespace murmex::legacy {

namespace {

constexpr std::uint8_t kLead = 0x05;
constexpr std::uint8_t kAcknowledge = 0x06;
constexpr std::uint32_t kEraseWaits = 10;
constexpr std::uint32_t kHighestBlock = 0xFFFF;

// Lead byte, command, the rest, and the sum of all but the lead.
std::vector<std::uint8_t> Request(std::uint8_t command, std::span<const std::uint8_t> rest) {
    // Room for the lead, the command, the rest and the sum. The sum covers the command and the
    // rest, so 'E' with block 0x0102 goes out as 05 45 01 02 48.
    std::vector<std::uint8_t> bytes(rest.size() + 3);
    bytes[0] = kLead;
    bytes[1] = command;
    std::copy(rest.begin(), rest.end(), bytes.begin() + 2);
    bytes.back() = ByteSum(std::span(bytes).subspan(1, rest.size() + 1));
    return bytes;
}

// The top three bytes of the address, high first, then a zero. A page-aligned address has a zero
// low byte anyway, so 0x00012400 goes out as 00 01 24 00.
std::array<std::uint8_t, 4> AddressBytes(std::uint32_t address) {
    return {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
            static_cast<std::uint8_t>(address >> 8), 0x00};
}

// Sends a request, waits for the recorder, and reads its two-byte answer.
bool Exchange(const std::vector<std::uint8_t>& request, std::uint32_t sendDelayUs, std::uint32_t waitUs,
              std::uint32_t answerDelayUs) {
    LinkState& link = Link();
    PortLines& lines = LinesOfMode(link.mode);
    // A short send returns before the wait. A short answer, or any answer other than the lead byte
    // followed by the acknowledgement, counts as a refusal.
    if (lines.Send(link.port, request, sendDelayUs) != request.size()) return false;
    port::WaitMicroseconds(waitUs);
    std::array<std::uint8_t, 2> answer{};
    return lines.Receive(link.port, answer, answerDelayUs) == answer.size() && answer[0] == kLead &&
           answer[1] == kAcknowledge;
}

bool PortReadPage(std::uint32_t address, std::span<std::uint8_t, kRecorderPageBytes> page) {
    LinkState& link = Link();
    const auto where = AddressBytes(address);
    if (!Exchange(Request('R', where), link.readByteDelayUs, link.commandWaitUs, link.readByteDelayUs)) return false;
    // The 512 data bytes plus their sum. The page is copied out only when the sum matches, so a
    // failed read leaves the caller's page untouched.
    std::array<std::uint8_t, kRecorderPageBytes + 1> data{};
    if (LinesOfMode(link.mode).Receive(link.port, data, link.readByteDelayUs) != data.size()) return false;
    const auto body = std::span(data).first<kRecorderPageBytes>();
    if (ByteSum(body) != data.back()) return false;
    std::copy(body.begin(), body.end(), page.begin());
    return true;
}

bool PortWritePage(std::uint32_t address, std::span<const std::uint8_t, kRecorderPageBytes> page) {
    LinkState& link = Link();
    std::vector<std::uint8_t> rest;
    const auto where = AddressBytes(address);
    rest.insert(rest.end(), where.begin(), where.end());
    rest.insert(rest.end(), page.begin(), page.end());
    return Exchange(Request('W', rest), link.writeByteDelayUs, link.commandWaitUs, link.writeByteDelayUs);
}

bool PortEraseBlock(std::uint32_t block) {
    LinkState& link = Link();
    // Two bytes, high first, which is why LinkEraseBlock turns away numbers above 0xFFFF.
    const std::array<std::uint8_t, 2> number{static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
    // The recorder gets ten command waits to finish an erase before its answer is read.
    return Exchange(Request('E', number), link.writeByteDelayUs, kEraseWaits * link.commandWaitUs,
                    link.writeByteDelayUs);
}

}  // namespace

std::uint8_t ByteSum(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (std::uint8_t byte : bytes) sum = static_cast<std::uint8_t>(sum + byte);
    return sum;
}

bool LinkReadPage(std::uint32_t address, std::span<std::uint8_t, kRecorderPageBytes> page) {
    // An unaligned address is refused before any link is touched, whatever the mode.
    if (address % kRecorderPageBytes != 0) return false;
    return LinkMode() == kModeUsb ? UsbReadPage(address, page) : PortReadPage(address, page);
}

bool LinkWritePage(std::uint32_t address, std::span<const std::uint8_t, kRecorderPageBytes> page) {
    if (address % kRecorderPageBytes != 0) return false;
    return LinkMode() == kModeUsb ? UsbWritePage(address, page) : PortWritePage(address, page);
}

bool LinkEraseBlock(std::uint32_t block) {
    if (block > kHighestBlock) return false;
    return LinkMode() == kModeUsb ? UsbEraseBlock(block) : PortEraseBlock(block);
}

char LinkMode() { return Link().mode; }

bool LinkSelectUsb() { return SelectUsb() == kUsbLinkAnswer; }

// Both the card library and the port driver's handle are let go, whichever mode is in use.
void LinkClose() {
    CloseUsb();
    DriverLines().Release();
    port::Ports::Instance().CloseAll();
}

}  // namespace murmex::legacy
