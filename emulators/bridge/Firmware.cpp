/*
 * Emulates the bridge's microcontroller: it answers vendor control requests and moves bulk data
 * for whichever card engine the selected bus mode enables. The MMC bus and the SmartMedia engine
 * both use the same in_ and out_ buffers. mode_ decides which engine gets command packets and
 * response reads, and bulk transfers go through those buffers whatever the mode. GPIO writes can
 * connect or disconnect MMC slot 0. The options add faults such as short reads, truncated answers
 * and refused clocks or modes. Any exception from opening a card image leaves the Firmware
 * unbuilt, so its owner keeps the one it had.
 */
#include "Firmware.h"

#include <algorithm>
#include <vector>

#include "CardImage.h"

namespace murmex::bridge {

namespace {

namespace request {
// These are the vendor request codes carried in setup.request. VendorIn handles codes 1, 2, 3, 5
// and 11, and VendorOut handles codes 0, 4, 6, 7, 8 and 10. A code arriving in the other direction
// stalls.
constexpr std::uint8_t kCommand = 0, kResponse = 1, kArmBulkRead = 2, kReadGpio = 3, kWriteGpio = 4,
                       kSmartMediaReady = 5, kSetClock = 6, kCommandRead = 7, kCommandWrite = 8, kSelectMode = 10,
                       kStopResponse = 11;
}  // namespace request

// A command packet must be exactly this many bytes, or the request stalls.
constexpr std::size_t kPacketSize = 7;
// A GPIO read needs at least this many bytes, and the pin level goes in the last of them.
constexpr std::size_t kGpioReplySize = 8;
constexpr unsigned kClockCodes = 3;  // 400 kHz, 6 MHz, 12 MHz
// These serials are passed to the slot 0 and slot 1 cards.
constexpr std::uint32_t kSlot0Serial = 0x00A001, kSlot1Serial = 0x00B002;

using usb::TransferResult;
using usb::TransferStatus;

constexpr TransferResult Stall() { return {TransferStatus::Stall, 0}; }
constexpr TransferResult Done(std::size_t bytes) { return {TransferStatus::Completed, bytes}; }

std::unique_ptr<MmcCard> MakeCard(const std::string& path, std::uint32_t serial, const BridgeOptions& options) {
    return std::make_unique<MmcCard>(std::make_unique<CardImage>(path), serial, options.badBlocks,
                                     options.readyAfter);
}

// Slot 0 gets the main image only in MMC mode. Slot 1 gets a card whenever a second path is given,
// even without "mmc", and nocard empties both slots. With "img,mmc1=b.img", slot 0 is empty and
// slot 1 holds b.img, while MakeChip puts img on the SmartMedia chip.
MmcBus MakeMmcBus(const BridgeOptions& options) {
    const bool slot0 = !options.noCard && options.mmc;
    const bool slot1 = !options.noCard && !options.secondMmcPath.empty();
    return MmcBus(slot0 ? MakeCard(options.imagePath, kSlot0Serial, options) : nullptr,
                  slot1 ? MakeCard(options.secondMmcPath, kSlot1Serial, options) : nullptr, options.corruptCrc);
}

std::unique_ptr<SmartMediaChip> MakeChip(const BridgeOptions& options) {
    // The main image becomes either MMC slot 0 or the SmartMedia chip, never both.
    if (options.noCard || options.mmc) return nullptr;
    return std::make_unique<SmartMediaChip>(std::make_unique<CardImage>(options.imagePath), options.badBlocks,
                                            options.neverReady);
}

bool Listed(const std::vector<unsigned>& list, unsigned value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A vendor request, addressed to the device or to an endpoint: the firmware
// takes both alike, as the host's USB stack may send either.
bool IsVendorRequest(std::uint8_t requestType) {
    // 0x60 selects the request-type bits of bmRequestType. For example, 0x42 is a vendor request
    // to an endpoint and 0xC0 is a vendor IN request to the device, and both are accepted. A
    // standard request such as 0x80 stalls.
    constexpr std::uint8_t kTypeMask = 0x60;
    const std::uint8_t recipient = requestType & usb::kRecipientMask;
    return (requestType & kTypeMask) == usb::kTypeVendor &&
           (recipient == usb::kRecipientDevice || recipient == usb::kRecipientEndpoint);
}

}  // namespace

BridgeEmulator::Firmware::Firmware(const BridgeOptions& options)
    : options_(options),
      endpoints_(Descriptors::Endpoints(options.model)),
      mmc_(MakeMmcBus(options), in_, out_, options.neverReady, options.corruptCrc || options.corruptDataCrc,
           options.rejectWrite),
      smartMedia_(MakeChip(options), in_, out_) {
    gpio_[kMmcGpio] = 1;  // both slots on the bus until the host says otherwise
}

// 0 takes the bridge back to the unconfigured state, as USB allows.
TransferStatus BridgeEmulator::Firmware::SetConfiguration(std::uint8_t value) {
    // A value of 2 or more stalls and leaves the configuration as it was.
    const bool known = value == 0 || value == Descriptors::kConfigurationValue;
    return known ? TransferStatus::Completed : TransferStatus::Stall;
}

TransferResult BridgeEmulator::Firmware::Control(const usb::ControlSetup& setup, std::span<std::uint8_t> data) {
    if (!IsVendorRequest(setup.requestType)) return Stall();
    // The data stage is limited to what the setup asks for: a setup length of 8 with a 64-byte
    // buffer gives an 8-byte stage.
    const auto stage = data.first(std::min<std::size_t>(setup.length, data.size()));
    if (!setup.IsIn()) return VendorOut(setup, stage);
    return options_.shortAnswers ? ShortAnswer(setup, stage) : VendorIn(setup, stage);
}

// The answer is made in full, but the data stage ends early: only its first
// bytes reach the host's buffer.
TransferResult BridgeEmulator::Firmware::ShortAnswer(const usb::ControlSetup& setup, std::span<std::uint8_t> data) {
    // The reply is built in a scratch buffer of the stage's size. A failing result is returned
    // unchanged and nothing is copied. On success the count drops by shortAnswers, but never below
    // zero: an 8-byte reply gives 5 bytes with short-answers=3 and 0 bytes with 20.
    std::vector<std::uint8_t> answer(data.size());
    TransferResult result = VendorIn(setup, answer);
    if (!result.Ok()) return result;
    result.transferred -= std::min<std::size_t>(result.transferred, options_.shortAnswers);
    std::copy_n(answer.begin(), result.transferred, data.begin());
    return result;
}

TransferResult BridgeEmulator::Firmware::VendorIn(const usb::ControlSetup& setup, std::span<std::uint8_t> data) {
    switch (setup.request) {
        case request::kResponse:
        case request::kStopResponse:
            // In MMC mode both response requests read from the MMC bus. In a SmartMedia mode only
            // kResponse reaches the chip. Every other case, such as idle mode, is filled with
            // 0xFF. In all these cases the whole stage is reported as done.
            if (mode_ == BusMode::Mmc)
                mmc_.Response(data);
            else if (InSmartMediaMode() && setup.request == request::kResponse)
                smartMedia_.Response(data);
            else
                std::fill(data.begin(), data.end(), std::uint8_t{0xFF});
            return Done(data.size());
        case request::kArmBulkRead:
            // The request is accepted only when there is no data stage, and it changes no state
            // here.
            return data.empty() ? Done(0) : Stall();
        case request::kReadGpio:
            // The pin number comes from setup.value. A stage longer than 8 bytes is zero-filled,
            // and the level still sits at index 7.
            if (setup.value >= kGpioPins || data.size() < kGpioReplySize) return Stall();
            std::fill(data.begin(), data.end(), std::uint8_t{0});
            data[kGpioReplySize - 1] = gpio_[setup.value];
            return Done(data.size());
        case request::kSmartMediaReady:
            if (data.empty()) return Stall();
            std::fill(data.begin(), data.end(), std::uint8_t{0});
            // Byte 0 is 1 only when a SmartMedia mode is active and the chip reports ready. Every
            // other byte is 0.
            data[0] = InSmartMediaMode() && smartMedia_.Ready() ? 1 : 0;
            return Done(data.size());
        default:
            return Stall();
    }
}

TransferResult BridgeEmulator::Firmware::VendorOut(const usb::ControlSetup& setup, std::span<const std::uint8_t> data) {
    switch (setup.request) {
        case request::kCommand:
        case request::kCommandRead:
        case request::kCommandWrite:
            if (data.size() != kPacketSize) return Stall();
            // kCommandRead and kCommandWrite mark the packet as opening a data transfer, and plain
            // kCommand does not.
            CommandPacket(data.first<kPacketSize>(), setup.request != request::kCommand);
            return Done(data.size());
        case request::kWriteGpio:
            // Only setup.value matters for these requests. Any data stage is accepted and counted
            // as moved.
            return WriteGpio(setup.value) ? Done(data.size()) : Stall();
        case request::kSetClock:
            return SetClock(setup.value) ? Done(data.size()) : Stall();
        case request::kSelectMode:
            return SelectMode(setup.value) ? Done(data.size()) : Stall();
        default:
            return Stall();
    }
}

void BridgeEmulator::Firmware::CommandPacket(std::span<const std::uint8_t, 7> packet, bool opensTransfer) {
    // In idle mode neither engine sees the packet, yet VendorOut still reports it done.
    if (mode_ == BusMode::Mmc) mmc_.Command(packet);
    if (InSmartMediaMode()) smartMedia_.Command(packet, opensTransfer);
}

bool BridgeEmulator::Firmware::SelectMode(std::uint16_t mode) {
    constexpr std::uint16_t kModes[] = {static_cast<std::uint16_t>(BusMode::Idle), static_cast<std::uint16_t>(BusMode::Mmc),
                                        static_cast<std::uint16_t>(BusMode::SmartMedia),
                                        static_cast<std::uint16_t>(BusMode::SmartMedia64)};
    // A mode must be one of the four BusMode values and must not be refused. A rejected mode
    // changes nothing. An accepted one resets in_ to idle and discards out_, even when the mode is
    // the current one, and idle also powers the MMC bus off.
    if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes)) return false;
    if (Listed(options_.refusedModes, mode)) return false;
    mode_ = static_cast<BusMode>(mode);
    if (mode_ == BusMode::Idle) mmc_.PowerOff();
    in_.Idle();
    out_.Discard();
    return true;
}

bool BridgeEmulator::Firmware::SetClock(std::uint16_t code) const {
    // Codes 0..2 are accepted unless refused. Nothing is stored, so the answer is the clock's only
    // effect.
    return code < kClockCodes && !Listed(options_.refusedClocks, code);
}

bool BridgeEmulator::Firmware::WriteGpio(std::uint16_t value) {
    // The low byte is the pin and a non-zero high byte sets it to 1: 0x0102 raises pin 2 and
    // 0x0002 lowers it. Writing the MMC pin also connects or disconnects slot 0.
    const unsigned pin = value & 0xFF;
    if (pin >= kGpioPins) return false;
    gpio_[pin] = (value >> 8) != 0 ? 1 : 0;
    if (pin == kMmcGpio) mmc_.ConnectSlot0(gpio_[pin] != 0);
    return true;
}

std::span<std::uint8_t> BridgeEmulator::Firmware::Delivered(std::span<std::uint8_t> asked) const {
    // With short reads one byte less is delivered: a 512-byte request gets 511. An empty request
    // stays empty.
    return options_.shortReads && !asked.empty() ? asked.first(asked.size() - 1) : asked;
}

TransferResult BridgeEmulator::Firmware::Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data) {
    if (endpoint == endpoints_.out) {
        // SmartMedia writes are held while out_ takes the data and released afterwards. When the
        // release fails, the host sees Error with 0 bytes, although out_ has already consumed the
        // data.
        smartMedia_.HoldWrites();
        out_.Consume(data);
        if (!smartMedia_.ReleaseWrites()) return {TransferStatus::Error, 0};
        return Done(data.size());
    }
    if (endpoint == endpoints_.in) {
        const auto delivered = Delivered(data);
        // Only the delivered part is filled, and its length is the count reported.
        in_.Fill(delivered);
        return Done(delivered.size());
    }
    if (endpoint == endpoints_.status) {
        const auto status = mmc_.TakeWriteStatus();
        // The copy is limited to the status block's size and then shortened by short reads: a
        // 64-byte request against an 8-byte status gets 8 bytes, or 7 with short reads.
        const auto delivered = Delivered(data.first(std::min(data.size(), status.size())));
        std::copy_n(status.begin(), delivered.size(), delivered.begin());
        return Done(delivered.size());
    }
    // Any endpoint other than the model's three stalls.
    return Stall();
}

}  // namespace murmex::bridge
