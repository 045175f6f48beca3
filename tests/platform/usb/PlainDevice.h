// A device on the emulated bus that is no bridge: it answers its descriptors
// (a configuration without interfaces) and every transfer with success.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "UsbWire.h"

namespace murmex::test {

class PlainDevice : public usb::UsbFunction {
public:
    std::vector<std::uint8_t> DeviceDescriptor() const override {
        return {18, 1, 0, 2, 0, 0, 0, 64, 0x09, 0x12, 0x7F, 0x00, 0, 1, 0, 0, 0, 1};
    }
    std::vector<std::uint8_t> ConfigurationDescriptor(std::uint8_t) const override {
        return {9, 2, 9, 0, 0, 1, 0, 0x80, 50};
    }
    usb::TransferStatus SetConfiguration(std::uint8_t) override { return usb::TransferStatus::Completed; }
    usb::TransferResult Control(const usb::ControlSetup&, std::span<std::uint8_t>) override { return {}; }
    usb::TransferResult Bulk(std::uint8_t, std::span<std::uint8_t>) override { return {}; }
    bool Attached() const override { return true; }
};

}  // namespace murmex::test
