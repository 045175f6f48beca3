/*
 * Emulates the recorder behind ppdev ioctls. A data write may clock a bit in or out; bits gather
 * into bytes, and bytes into a request framed by a lead byte and sized by its command letter. A
 * whole request is answered from the card image, and the answer is queued with stall, flips and
 * delay applied, then read one bit per receive clock. Every handled ioctl except claim and release
 * counts one access and advances virtual time.
 */
#include "LptRecorder.h"

#include <linux/ioctl.h>
#include <linux/ppdev.h>

#include <cerrno>
#include <cstdio>

namespace murmex::lptrecorder {

namespace {

constexpr std::uint8_t kLead = 0x05;
constexpr std::uint8_t kAcknowledge = 0x06;
constexpr std::uint8_t kRefuse = 0x15;
constexpr std::uint8_t kClockLine = 0x01;
constexpr std::uint8_t kReceiveLine = 0x04;
constexpr std::uint8_t kSendLine = 0x08;
constexpr std::uint8_t kBitLine = 0x80;
constexpr std::uint8_t kStatusBit = 0x40;
constexpr std::uint8_t kStatusRest = 0x87;  // the other status lines, as an idle printer port shows them

// Request lengths by command letter, counting the lead byte; 0: unknown.
std::size_t RequestLength(std::uint8_t command) {
    switch (command) {
        case 'X': return 2;
        case 'R': return 7;
        case 'W': return 7 + kPageBytes;
        case 'E': return 5;
        default: return 0;
    }
}

// Bytes 2 to 5 are read most significant first: 00 00 02 00 gives 0x200, which is page 1.
std::uint32_t PageAddress(const std::vector<std::uint8_t>& request) {
    return static_cast<std::uint32_t>(request[2]) << 24 | static_cast<std::uint32_t>(request[3]) << 16 |
           static_cast<std::uint32_t>(request[4]) << 8 | request[5];
}

}  // namespace

LptRecorder::LptRecorder(const LptOptions& options) : options_(options) {
    if (!options_.absent) image_ = std::make_unique<bridge::CardImage>(options_.image);
    if (!options_.log.empty()) log_.open(options_.log, std::ios::app);
}

int LptRecorder::Ioctl(int, unsigned long request, void* argument) {
    auto* byte = static_cast<unsigned char*>(argument);
    switch (request) {
        case PPCLAIM:
        case PPRELEASE: return 0;
        case PPWDATA: DataWritten(*byte); break;
        case PPRDATA: *byte = data_; break;
        case PPRSTATUS: *byte = static_cast<unsigned char>(kStatusRest | (statusBit_ ? kStatusBit : 0)); break;
        case PPWCONTROL: control_ = *byte & 0x0F; break;
        case PPRCONTROL: *byte = control_; break;
        case PPDATADIR: break;
        default: errno = EINVAL; return -1;
    }
    ++accesses_;
    nowNs_ += options_.accessNs;
    return 0;
}

// Only rising clock edges count; lines 3 and 2 tell a bit sent from a bit asked for.
void LptRecorder::DataWritten(std::uint8_t value) {
    // data_ is updated even without an edge, so writing 0x29 twice clocks only one bit. With
    // absent, the status line never leaves high.
    const bool rising = (value & kClockLine) && !(data_ & kClockLine);
    data_ = value;
    if (!rising || options_.absent) return;
    if ((value & kSendLine) && !(value & kReceiveLine)) {
        BitReceived((value & kBitLine) != 0);
    } else if ((value & kReceiveLine) && !(value & kSendLine)) {
        statusBit_ = NextReplyBit();
    }
}

// A new request ends whatever was left of the last reply.
void LptRecorder::BitReceived(bool bit) {
    reply_.clear();
    replyBit_ = 0;
    // Bits fill from bit 0: 1,0,1,0,0,0,0,0 makes 0x05, the lead byte.
    shift_ = static_cast<std::uint8_t>(shift_ | (bit ? 1u << bitsIn_ : 0u));
    if (++bitsIn_ < 8) return;
    const std::uint8_t byte = shift_;
    shift_ = 0;
    bitsIn_ = 0;
    ByteReceived(byte);
}

void LptRecorder::ByteReceived(std::uint8_t byte) {
    if (request_.empty() && byte != kLead) return;  // not in step: wait for a lead byte
    request_.push_back(byte);
    if (request_.size() < 2) return;
    // The length is known once the command byte arrives; an unknown command drops the request and
    // queues a refusal.
    const std::size_t length = RequestLength(request_[1]);
    if (length == 0) {
        request_.clear();
        Reply({kLead, kRefuse});
        return;
    }
    if (request_.size() == length) {
        Execute();
        request_.clear();
    }
}

bool LptRecorder::SumMatches() const {
    std::uint8_t sum = 0;
    // This is a wrapping 8-bit sum from the command byte to the byte before the last: an erase of
    // block 3 sums 0x45 + 0x00 + 0x03 = 0x48.
    for (std::size_t i = 1; i + 1 < request_.size(); ++i) sum = static_cast<std::uint8_t>(sum + request_[i]);
    return sum == request_.back();
}

void LptRecorder::Execute() {
    ++requests_;
    lastRequest_ = request_;
    Reply(Answer());
}

std::vector<std::uint8_t> LptRecorder::Answer() {
    const std::uint8_t command = request_[1];
    if (command == 'X') {
        Log("X", 0, false);
        return {kLead, 'Y'};
    }
    if (!SumMatches()) return {kLead, kRefuse};
    // image_ is set here, because with absent DataWritten returns before any bit can reach a
    // request.
    if (command == 'E') {
        // Block 3 starts at byte 3 * 16384 = 49152.
        const std::uint64_t block = static_cast<std::uint64_t>(request_[2]) << 8 | request_[3];
        Log("E", block, true);
        return image_->Fill(block * kBlockBytes, kBlockBytes, 0xFF) ? std::vector<std::uint8_t>{kLead, kAcknowledge}
                                                                    : std::vector<std::uint8_t>{kLead, kRefuse};
    }
    const std::uint32_t address = PageAddress(request_);
    Log(command == 'R' ? "R" : "W", address, true);
    // The request is logged before this check, so refused addresses appear in the log too. 0x300
    // is 768, which is not a multiple of 512, so it is refused.
    if (address % kPageBytes != 0 || !image_->Contains(address, kPageBytes)) return {kLead, kRefuse};
    std::vector<std::uint8_t> page(kPageBytes);
    image_->Read(address, page);
    if (command == 'W') {
        // AND only clears bits: a stored 0xF0 written with 0x3C becomes 0x30, and 0xFF leaves a
        // byte as it was.
        for (std::size_t i = 0; i < kPageBytes; ++i) page[i] &= request_[6 + i];
        if (!image_->Write(address, page)) return {kLead, kRefuse};
        return {kLead, kAcknowledge};
    }
    // A read answer is 515 bytes: lead, acknowledge, the page and its 8-bit sum.
    std::vector<std::uint8_t> answer{kLead, kAcknowledge};
    std::uint8_t sum = 0;
    for (std::uint8_t byte : page) sum = static_cast<std::uint8_t>(sum + byte);
    answer.insert(answer.end(), page.begin(), page.end());
    answer.push_back(sum);
    return answer;
}

// Each reply byte gets its number over the whole run, so that a stall or a
// flipped bit lands on one chosen byte wherever it falls.
void LptRecorder::Reply(std::vector<std::uint8_t> bytes) {
    reply_.clear();
    replyBit_ = 0;
    for (std::uint8_t byte : bytes) {
        const std::uint64_t number = replyBytesSoFar_++;
        // Once the stall number is reached, every later reply is cut at its start, so the PC reads
        // only the idle-high line. flip=1 turns a reply 05 06 into 05 07.
        if (options_.stall && number >= *options_.stall) break;
        if (options_.flips.contains(number)) byte ^= 0x01;
        reply_.push_back(byte);
    }
    // slow=50 makes the reply wait 50000 ns, which is 50 accesses at the default access time.
    replyReadyNs_ = nowNs_ + options_.slowUs * 1000;
    shift_ = 0;
    bitsIn_ = 0;
}

// Asked for a bit before the reply is ready or after its end, the line stays high.
bool LptRecorder::NextReplyBit() {
    // A request cut short is dropped once the PC starts listening.
    request_.clear();
    shift_ = 0;
    bitsIn_ = 0;
    // An early read does not advance replyBit_, so polling loses no reply bit.
    if (nowNs_ < replyReadyNs_ || replyBit_ >= reply_.size() * 8) return true;
    const bool bit = (reply_[replyBit_ / 8] >> (replyBit_ % 8)) & 1;
    ++replyBit_;
    return bit;
}

void LptRecorder::Log(const char* what, std::uint64_t value, bool withValue) {
    if (!log_.is_open()) return;
    char line[64];
    if (withValue && what[0] == 'E')
        std::snprintf(line, sizeof line, "%s %llu", what, static_cast<unsigned long long>(value));
    else if (withValue)
        std::snprintf(line, sizeof line, "%s 0x%08llx", what, static_cast<unsigned long long>(value));
    else
        std::snprintf(line, sizeof line, "%s", what);
    // Each line is flushed so the log can be followed while the run goes on.
    log_ << line << " accesses=" << accesses_ << '\n' << std::flush;
}

}  // namespace murmex::lptrecorder
