// The older recorder at the far end of a parallel port, as ppdev sees it.
// The PC clocks every bit on data line 0: sending, it puts the bit on data
// line 7 with line 3 set (0x29 / 0x28); receiving, it raises the clock with
// line 2 set (0x25 / 0x24) and reads the recorder's bit on status bit 6.
// Bytes go least significant bit first. The recorder answers the requests
// ping, read page, write page and erase block with their sums checked,
// over a card image: a write only clears bits, an erase sets a block to 0xFF.
//
// Time is virtual: each register access moves it by the access time, and a
// wait moves it by the time waited.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "CardImage.h"
#include "LptOptions.h"
#include "PortClock.h"

namespace murmex::lptrecorder {

inline constexpr std::uint32_t kPageBytes = 512;
inline constexpr std::uint32_t kBlockBytes = 16384;

class LptRecorder final : public port::PortClock {
public:
    // Throws std::runtime_error when the image cannot be opened (not looked
    // at with `absent`).
    explicit LptRecorder(const LptOptions& options);

    // The ppdev calls of the port it sits at.
    int Ioctl(int fd, unsigned long request, void* argument);

    std::uint64_t NowNs() override { return nowNs_; }
    void Wait(std::uint64_t ns) override { nowNs_ += ns; }

    std::uint16_t Port() const { return options_.port; }
    std::uint64_t Accesses() const { return accesses_; }
    std::uint64_t Requests() const { return requests_; }
    // The bytes of the last whole request, as they came in.
    const std::vector<std::uint8_t>& LastRequest() const { return lastRequest_; }

private:
    void DataWritten(std::uint8_t value);
    void BitReceived(bool bit);
    void ByteReceived(std::uint8_t byte);
    void Execute();
    bool SumMatches() const;
    std::vector<std::uint8_t> Answer();
    void Reply(std::vector<std::uint8_t> bytes);
    bool NextReplyBit();
    void Log(const char* what, std::uint64_t value, bool withValue);

    LptOptions options_;
    std::unique_ptr<bridge::CardImage> image_;
    std::ofstream log_;

    std::uint64_t nowNs_ = 0;
    std::uint64_t accesses_ = 0;
    std::uint64_t requests_ = 0;

    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0;
    bool statusBit_ = true;  // the line idles high

    // Request coming in.
    std::uint8_t shift_ = 0;
    int bitsIn_ = 0;
    std::vector<std::uint8_t> request_;
    std::vector<std::uint8_t> lastRequest_;

    // Reply going out.
    std::vector<std::uint8_t> reply_;
    std::size_t replyBit_ = 0;
    std::uint64_t replyReadyNs_ = 0;
    std::uint64_t replyBytesSoFar_ = 0;
};

}  // namespace murmex::lptrecorder
