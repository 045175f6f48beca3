/*
 * Converts the vendor-request record between its 26-byte little-endian form and the struct, and
 * turns a record into the vendor control setup packet it asks for.
 */
#include "VendorRequest.h"

#include <algorithm>

#include "ByteOrder.h"

namespace murmex::usb {

std::array<std::uint8_t, VendorRequestIn::kBytes> VendorRequestIn::Encode() const {
    // Zero-initialised, so padding byte 1 always goes out as 0.
    std::array<std::uint8_t, kBytes> bytes{};
    bytes[0] = request;
    WriteLE16(bytes, 2, value);
    WriteLE16(bytes, 4, index);
    WriteLE16(bytes, 6, length);
    bytes[8] = deviceToHost ? 1 : 0;
    // All 17 data bytes are copied whatever length says, filling offsets 9 to 25.
    std::copy(data.begin(), data.end(), bytes.begin() + kDataOffset);
    return bytes;
}

std::optional<VendorRequestIn> VendorRequestIn::Decode(std::span<const std::uint8_t> input) {
    // Longer input is accepted; bytes past the 26th are ignored.
    if (input.size() < kBytes) return std::nullopt;
    VendorRequestIn record;
    record.request = input[0];
    record.value = ReadLE16(input, 2);
    record.index = ReadLE16(input, 4);
    record.length = ReadLE16(input, 6);
    record.deviceToHost = input[8] != 0;
    std::copy_n(input.begin() + kDataOffset, kDataBytes, record.data.begin());
    return record;
}

ControlSetup VendorRequestIn::Setup(std::uint8_t recipient) const {
    ControlSetup setup;
    // For example, deviceToHost with kRecipientEndpoint gives 0x40 | 0x02 | 0x80 = 0xC2.
    setup.requestType = static_cast<std::uint8_t>(kTypeVendor | recipient | (deviceToHost ? kDirectionIn : 0));
    setup.request = request;
    setup.value = value;
    setup.index = index;
    setup.length = length;
    return setup;
}

}  // namespace murmex::usb
