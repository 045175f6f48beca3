// The USB card bridge as a device on the emulated wire: its descriptors, the
// vendor requests its firmware runs, and its bulk streams, with an MMC card
// model (two slots) and a SmartMedia chip model behind them, both backed by
// card image files. It also behaves as a device on a hub port does: it sleeps
// in the power states the host sets, its port can be disabled and reset, and
// it can leave the bus by itself. Faults can be injected from the option
// string so that the layers above can be shown failing cleanly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "UsbWire.h"

namespace murmex::bridge {

// The first bridge, or the second generation with its own product id,
// endpoint addresses and a longer configuration descriptor.
enum class BridgeModel { First, Second };

// "card.tmf[,option,...]", as MURMEX_BRIDGE_EMULATOR carries it.
struct BridgeOptions {
    std::string imagePath;                // the card's data pages (SmartMedia) or bytes (MMC)
    bool mmc = false;                     // "mmc": the image is an MMC card in slot 0
    std::string secondMmcPath;            // "mmc1=PATH": a second MMC card, in slot 1
    std::vector<std::uint32_t> badBlocks; // "bad=N": erase block N fails program and erase
    bool neverReady = false;              // "busy": the chip or card never leaves busy
    bool corruptCrc = false;              // "crc": every CRC the card sends is wrong
    bool corruptDataCrc = false;          // "datacrc": only the CRC16 of MMC read data is wrong
    bool shortReads = false;              // "short": bulk-IN transfers end one byte short
    std::uint16_t shortAnswers = 0;       // "short-answers=N": control-IN answers end N bytes short
                                          // (empty when N reaches their length)
    std::vector<unsigned> refusedClocks;  // "refuse-clock=2" (repeatable): request 6 with that code stalls
    std::vector<unsigned> refusedModes;   // "refuse-mode=3" (repeatable): request 10 with that mode stalls
    bool noCard = false;                  // "nocard": the slots are empty
    std::uint64_t unplugAfter = 0;        // "unplug=N": leaves the bus after N transfers (0: never),
                                          // telling the host as "leave" does
    unsigned readyAfter = 3;              // "ready-after=N": an MMC card reports power-up done
                                          // on its N-th SEND_OP_COND (0: never)
    std::uint32_t rejectWrite = 0;        // "reject-write=N": the N-th MMC write status block says
                                          // busy did not end (00 01) (0: none)
    BridgeModel model = BridgeModel::First;  // "gen2": BridgeModel::Second
    std::uint8_t sleepState = 3;          // "sleep=D1|D2|D3": the deepest state it keeps its own
                                          // state in, 2 = D1 .. 4 = D3; deeper resets it
    bool portOff = false;                 // "port-off": the port went off after configuration: transfers
                                          // end Error until a port reset enables it (and resets the bridge)
    bool async = false;                   // "async": the host completes transfers on a thread of its own
    std::optional<std::chrono::milliseconds> leaveAfter;  // "leave=MS": leaves the bus MS ms after first use
    std::string logPath;                  // "log=FILE": a line per transfer, power change and reset
                                          // appended to FILE (format in BridgeLog.h)
};

// Throws std::invalid_argument naming the option it does not understand.
BridgeOptions ParseBridgeOptions(std::string_view text);

// One entry of the journal: a transfer that reached the firmware, or a bus
// event (a power change, a port or pipe reset).
struct TransferRecord {
    enum class Kind { ControlIn, ControlOut, BulkIn, BulkOut, Power, PortReset, PipeReset };
    Kind kind;
    std::uint8_t requestOrEndpoint;  // vendor request code, or endpoint address (bulk, pipe reset)
    std::uint16_t value;             // control transfers; Power: the device state, 1 = D0 .. 4 = D3
    std::uint32_t length;            // bytes asked for (IN) or sent (OUT)
    // Control transfers: bmRequestType as it came. An expected record may
    // leave it out, and then matches whatever the recipient was.
    std::optional<std::uint8_t> requestType = std::nullopt;

    friend bool operator==(const TransferRecord& a, const TransferRecord& b) {
        const bool sameType = !a.requestType || !b.requestType || *a.requestType == *b.requestType;
        return a.kind == b.kind && a.requestOrEndpoint == b.requestOrEndpoint && a.value == b.value &&
               a.length == b.length && sameType;
    }
};

class BridgeEmulator : public usb::UsbFunction {
public:
    static constexpr std::uint16_t kVendorId = 0x1209;
    static constexpr std::uint16_t kProductId = 0x0001;
    static constexpr std::uint16_t kGen2ProductId = 0x0002;

    // Throws std::runtime_error when an image cannot be opened for update or
    // the log file for appending.
    explicit BridgeEmulator(BridgeOptions options);
    ~BridgeEmulator() override;

    std::vector<std::uint8_t> DeviceDescriptor() const override;
    std::vector<std::uint8_t> ConfigurationDescriptor(std::uint8_t index) const override;
    usb::TransferStatus SetConfiguration(std::uint8_t value) override;
    usb::TransferResult Control(const usb::ControlSetup& setup, std::span<std::uint8_t> data) override;
    usb::TransferResult Bulk(std::uint8_t endpoint, std::span<std::uint8_t> data) override;
    bool Attached() const override;

    void SetPower(std::uint8_t deviceState) override;
    std::uint8_t SleepState() const override;
    usb::PortStatus Port() const override;
    void ResetPort() override;
    void ResetPipe(std::uint8_t endpoint) override;
    bool CompletesAsynchronously() const override;
    void OnDeparture(std::function<void()> departed) override;

    // Every transfer is counted; the log keeps transfers and bus events only
    // while enabled, and Log() hands out a copy.
    std::uint64_t TransferCount() const;
    // Transfers refused because the bridge was below D0.
    std::uint64_t AsleepRefusals() const;
    void EnableLog(bool on);
    std::vector<TransferRecord> Log() const;
    void ClearLog();

private:
    class Firmware;
    // What stands between the wire and the firmware. Calls may come from
    // several threads at once (the host's completion thread, the leave
    // timer): it lets one at a time through.
    class Front;
    std::unique_ptr<Front> front_;
};

}  // namespace murmex::bridge
