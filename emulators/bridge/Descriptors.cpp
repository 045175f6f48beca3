/*
 * Builds the device and configuration descriptors as byte vectors, with multi-byte fields in
 * little-endian order. Configuration appends each part's bytes in the order the interface lists
 * them and writes the total length into bytes 2..3 last. For the first model that total is 9 + 9 +
 * 3*7 = 39 bytes. For the second it is 39 + 2*255 + 9 + 2*7 = 572 bytes.
 */
#include "Descriptors.h"

#include "ByteOrder.h"

namespace murmex::bridge {

namespace {

constexpr std::uint8_t kDeviceType = 1, kConfigurationType = 2, kInterfaceType = 4, kEndpointType = 5;
constexpr std::uint8_t kClassSpecificInterfaceType = 0x24;
constexpr std::uint8_t kVendorClass = 0xFF, kBulk = 0x02;
constexpr std::size_t kDeviceLength = 18, kConfigurationLength = 9, kInterfaceLength = 9, kEndpointLength = 7;

// The second generation's extras: two full-length vendor descriptors after
// the interface, and an alternate setting with pipes of its own.
constexpr std::uint8_t kVendorBlocks = 2, kVendorBlockLength = 255;
// These two pipes appear only in alternate setting 1 of the second model.
constexpr std::uint8_t kAlternateOut = 0x03, kAlternateIn = 0x85;

// The nine bytes are length, type, interface 0, the alternate setting, the endpoint count, vendor
// class 0xFF, subclass 0, protocol 0 and no string.
void AppendInterface(std::vector<std::uint8_t>& out, std::uint8_t alternate, std::uint8_t endpoints) {
    out.insert(out.end(), {std::uint8_t{kInterfaceLength}, kInterfaceType, /*number*/ 0, alternate, endpoints,
                           kVendorClass, 0, 0, /*string*/ 0});
}

// wMaxPacketSize is patched in afterwards at offset 4 of this endpoint's bytes. The polling
// interval stays 0, as bulk endpoints use it.
void AppendEndpoint(std::vector<std::uint8_t>& out, std::uint8_t address) {
    const std::size_t at = out.size();
    out.insert(out.end(), {std::uint8_t{kEndpointLength}, kEndpointType, address, kBulk, 0, 0, 0});
    WriteLE16(out, at + 4, Descriptors::kMaxPacket);
}

// The block fills all 255 bytes its length byte claims. After the three header bytes come 252
// bytes of the pattern i XOR subtype, which makes the two blocks differ.
void AppendVendorBlock(std::vector<std::uint8_t>& out, std::uint8_t subtype) {
    out.insert(out.end(), {kVendorBlockLength, kClassSpecificInterfaceType, subtype});
    for (std::uint8_t i = 3; i < kVendorBlockLength; ++i) out.push_back(static_cast<std::uint8_t>(i ^ subtype));
}

}  // namespace

BridgeEndpoints Descriptors::Endpoints(BridgeModel model) {
    // The OUT address has the direction bit 0x80 clear and the IN and status addresses have it
    // set, which is how Front's Bulk tells direction.
    return model == BridgeModel::Second ? BridgeEndpoints{0x02, 0x84, 0x86} : BridgeEndpoints{0x01, 0x82, 0x83};
}

std::vector<std::uint8_t> Descriptors::Device(std::uint16_t vendorId, std::uint16_t productId) {
    // Fields left at zero include the subclass, protocol and all string indices. Byte 7 is the
    // endpoint 0 packet size.
    std::vector<std::uint8_t> d(kDeviceLength, 0);
    d[0] = kDeviceLength;
    d[1] = kDeviceType;
    WriteLE16(d, 2, 0x0110);  // USB 1.1, full speed
    d[4] = 0;                 // class per interface
    d[7] = static_cast<std::uint8_t>(kMaxPacket);
    WriteLE16(d, 8, vendorId);
    WriteLE16(d, 10, productId);
    WriteLE16(d, 12, 0x0100);  // device release 1.00
    d[17] = 1;                 // one configuration
    return d;
}

std::vector<std::uint8_t> Descriptors::Configuration(std::uint8_t index, BridgeModel model) {
    // Any index other than 0 yields an empty vector.
    if (index != 0) return {};
    std::vector<std::uint8_t> d{kConfigurationLength, kConfigurationType, 0, 0, /*interfaces*/ 1, kConfigurationValue,
                                /*string*/ 0, /*bus powered*/ 0x80, /*100 mA*/ 50};
    const BridgeEndpoints endpoints = Endpoints(model);
    AppendInterface(d, 0, 3);
    if (model == BridgeModel::Second)
        for (std::uint8_t block = 1; block <= kVendorBlocks; ++block) AppendVendorBlock(d, block);
    for (const std::uint8_t address : {endpoints.out, endpoints.in, endpoints.status}) AppendEndpoint(d, address);
    if (model == BridgeModel::Second) {
        AppendInterface(d, 1, 2);
        AppendEndpoint(d, kAlternateOut);
        AppendEndpoint(d, kAlternateIn);
    }
    // The total is written only after every piece is appended, since the size depends on the
    // model.
    WriteLE16(d, 2, static_cast<std::uint16_t>(d.size()));
    return d;
}

}  // namespace murmex::bridge
