// Test side of the wire: temporary card images, and a host that drives the
// bridge emulator through its USB function exactly as transfers would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BridgeEmulator.h"
#include "CardImages.h"
#include "Crc.h"

namespace murmex::bridge::test {

namespace req {
// These are the vendor request numbers sent by Out and In; the setup's value field carries each
// request's argument, such as the bus mode for kMode.
inline constexpr std::uint8_t kCommand = 0, kResponse = 1, kArm = 2, kReadGpio = 3, kWriteGpio = 4, kReady = 5,
                              kClock = 6, kCommandRead = 7, kCommandWrite = 8, kMode = 10, kStopResponse = 11;
}
// These are the first model's bulk endpoints, with bit 7 set on the IN addresses. The gen2 model
// uses other addresses, which is why BulkOut and BulkIn take the endpoint as a parameter.
inline constexpr std::uint8_t kBulkOut = 0x01, kBulkIn = 0x82, kStatusIn = 0x83;
// One bulk slot holds a 512-byte block plus its framing, the size WriteStream produces.
inline constexpr std::size_t kSlot = 544;
inline constexpr std::uint64_t kMiB = 1024 * 1024;

using TempImage = murmex::test::TempCardImage;
using murmex::test::Pattern;

// The 544-byte stream the host clocks out for one 512-byte MMC block.
inline std::vector<std::uint8_t> WriteStream(const std::vector<std::uint8_t>& block) {
    // The framing before shifting is 29 idle 0xFF bytes, the 0xFE start token, the block, the
    // CRC-16 high byte first and a trailing 0xFF, 545 bytes in all for a 512-byte block.
    std::vector<std::uint8_t> framed(29, 0xFF);
    framed.push_back(0xFE);
    framed.insert(framed.end(), block.begin(), block.end());
    const std::uint16_t crc = crc::Crc16(block);
    framed.insert(framed.end(), {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc), 0xFF});
    // Each output byte takes the low seven bits of one framed byte and the top bit of the next,
    // moving the stream one bit earlier. The last framed byte only lends its top bit, so 545 bytes
    // become 544, one kSlot.
    std::vector<std::uint8_t> shifted(framed.size() - 1);
    for (std::size_t i = 0; i < shifted.size(); ++i)
        shifted[i] = static_cast<std::uint8_t>((framed[i] << 1) | (framed[i + 1] >> 7));
    return shifted;
}

class Host {
public:
    explicit Host(BridgeEmulator& bridge) : bridge_(bridge) {}

    // Sends a vendor OUT with index 0 and the length taken from data; only the status comes back,
    // not how much was taken.
    usb::TransferStatus Out(std::uint8_t request, std::uint16_t value, std::vector<std::uint8_t> data = {}) {
        const usb::ControlSetup setup{usb::kTypeVendor, request, value, 0, static_cast<std::uint16_t>(data.size())};
        return bridge_.Control(setup, data).status;
    }
    std::vector<std::uint8_t> In(std::uint8_t request, std::uint16_t value, std::uint16_t length,
                                 usb::TransferStatus expected = usb::TransferStatus::Completed) {
        // The buffer is prefilled with 0xAA so that bytes the bridge did not write stand out, and
        // it is then cut to the transferred count.
        std::vector<std::uint8_t> data(length, 0xAA);
        const usb::ControlSetup setup{usb::kDirectionIn | usb::kTypeVendor, request, value, 0, length};
        const usb::TransferResult result = bridge_.Control(setup, data);
        // A status other than expected fails the test, but whatever data arrived is still
        // returned.
        EXPECT_EQ(result.status, expected) << "request " << int{request};
        data.resize(result.transferred);
        return data;
    }
    usb::TransferResult BulkOut(std::vector<std::uint8_t> data, std::uint8_t endpoint = kBulkOut) {
        return bridge_.Bulk(endpoint, data);
    }
    std::vector<std::uint8_t> BulkIn(std::size_t length, std::uint8_t endpoint = kBulkIn) {
        std::vector<std::uint8_t> data(length, 0xAA);
        const usb::TransferResult result = bridge_.Bulk(endpoint, data);
        // The bridge may transfer fewer bytes than asked, so the result is cut to that count.
        EXPECT_TRUE(result.Ok());
        data.resize(result.transferred);
        return data;
    }

    // MMC
    static std::vector<std::uint8_t> MmcPacket(std::uint8_t index, std::uint32_t argument) {
        // The packet is a leading 0xFF, then the index with the 0x40 bit set, then the argument
        // most significant byte first. The CRC-7 byte covers only those five bytes, not the
        // leading 0xFF.
        std::vector<std::uint8_t> p{0xFF, static_cast<std::uint8_t>(0x40 | index), static_cast<std::uint8_t>(argument >> 24),
                                    static_cast<std::uint8_t>(argument >> 16), static_cast<std::uint8_t>(argument >> 8),
                                    static_cast<std::uint8_t>(argument)};
        p.push_back(crc::Crc7Byte(std::span(p).subspan(1, 5)));
        return p;
    }
    void Mmc(std::uint8_t index, std::uint32_t argument = 0, std::uint8_t request = req::kCommand) {
        // An ASSERT inside a void helper returns only from the helper; the calling test goes on
        // running.
        ASSERT_EQ(Out(request, 0, MmcPacket(index, argument)), usb::TransferStatus::Completed);
    }
    // The next `pieces` 7-byte response pieces, joined.
    std::vector<std::uint8_t> Response(int pieces, std::uint8_t request = req::kResponse) {
        // Each piece is one 7-byte In, so an R1 read is 7 bytes and an R2 read is 21.
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < pieces; ++i) {
            const auto piece = In(request, 0, 7);
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
        return bytes;
    }
    std::vector<std::uint8_t> MmcR1(std::uint8_t index, std::uint32_t argument = 0) {
        Mmc(index, argument);
        return Response(1);
    }
    std::vector<std::uint8_t> MmcR2(std::uint8_t index, std::uint32_t argument = 0) {
        Mmc(index, argument);
        return Response(3);
    }
    // Power cycle and SEND_OP_COND until ready; the number of tries it took (0: never).
    int MmcPowerUp() {
        // Mode 0 then mode 2 is the power cycle, and command 0 follows it.
        Out(req::kMode, 0);
        Out(req::kMode, 2);
        Mmc(0);
        for (int tries = 1; tries <= 40; ++tries) {
            const auto r3 = MmcR1(1, 0x00FFC000);
            // A card counts as ready once the first two response bytes are 0x3F and 0x80; the loop
            // gives up after 40 tries.
            if (r3[0] == 0x3F && r3[1] == 0x80) return tries;
        }
        return 0;
    }
    // Identifies every card on the bus (RCA 1, 2, ...); the CIDs' serials.
    std::vector<std::uint32_t> MmcEnumerate() {
        std::vector<std::uint32_t> serials;
        // At most three cards are looked for. A first CID byte of 0xFF means nothing answered,
        // since the idle bus reads all ones.
        for (std::uint16_t rca = 1; rca <= 3; ++rca) {
            const auto cid = MmcR2(2);
            if (cid[0] == 0xFF) break;
            // The serial is bytes 12 to 14 of the joined 21-byte response, most significant first.
            serials.push_back((std::uint32_t{cid[12]} << 16) | (std::uint32_t{cid[13]} << 8) | cid[14]);
            // Command 3 puts rca in the argument's upper 16 bits, and the first response byte must
            // echo the command index 3.
            EXPECT_EQ(MmcR1(3, std::uint32_t{rca} << 16)[0], 3);
        }
        return serials;
    }
    // Power up, identify and select the one card: the common start of MMC tests.
    void MmcSelectOnly() {
        ASSERT_GT(MmcPowerUp(), 0);
        ASSERT_EQ(MmcEnumerate().size(), 1u);
        // Command 7 with RCA 1 in the upper half selects the only card, and the first response
        // byte echoes 7.
        ASSERT_EQ(MmcR1(7, 1u << 16)[0], 7);
    }

    // SmartMedia
    void Chip(std::uint8_t code, std::uint32_t value = 0, std::uint8_t request = req::kCommand) {
        // The packet is two zero bytes, the code, then the value least significant byte first, the
        // opposite byte order to MmcPacket.
        const std::vector<std::uint8_t> p{0, 0, code, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        ASSERT_EQ(Out(request, 0, p), usb::TransferStatus::Completed);
    }
    std::uint8_t ChipStatus() {
        Chip(0x70);
        // Three bytes are read and only the first is returned; at() throws if fewer came back.
        return In(req::kResponse, 0, 3).at(0);
    }

private:
    // The Host holds the bridge by reference, so the bridge must outlive it.
    BridgeEmulator& bridge_;
};

inline BridgeOptions Options(const TempImage& image, std::string extra = "") {
    // With no extra, the path is passed alone; otherwise the extra items follow after a single
    // comma, keeping the image path first as the parser expects.
    return ParseBridgeOptions(image.Path() + (extra.empty() ? "" : "," + extra));
}

}  // namespace murmex::bridge::test
