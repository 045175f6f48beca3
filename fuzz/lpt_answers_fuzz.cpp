// Fuzzes the recorder link against a far end whose every status line comes
// from the input: page reads, writes and erases over the ppdev code, in
// mode '9' or 'N', with the acknowledgements, page bytes and sums whatever
// the input makes of them. Waits run on a clock of the harness's own, so
// nothing sleeps.
//
// Input: one control byte (bit 0: mode 'N', bits 1-7: the page read), then
// one byte per status read; once the input is used up the line idles high.
#include <linux/ioctl.h>
#include <linux/ppdev.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "FuzzSupport.h"
#include "LinkState.h"
#include "PortClock.h"
#include "PortLines.h"
#include "Ports.h"
#include "RecorderLink.h"

namespace murmex {
namespace {

class FreeClock final : public port::PortClock {
public:
    std::uint64_t NowNs() override { return now_; }
    void Wait(std::uint64_t ns) override { now_ += ns; }

private:
    std::uint64_t now_ = 0;
};

class StatusScript {
public:
    void Reset(std::span<const std::uint8_t> bytes) {
        bytes_ = bytes;
        at_ = 0;
    }
    int Ioctl(int, unsigned long request, void* argument) {
        if (request == PPRSTATUS) *static_cast<unsigned char*>(argument) = at_ < bytes_.size() ? bytes_[at_++] : 0xFF;
        return 0;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

StatusScript script;
FreeClock clock;

void Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    port::InstallClock(&clock);
    port::Ports::Instance().SetEmulator([](std::uint16_t base) -> std::optional<port::IoctlCall> {
        if (base != 0x378) return std::nullopt;
        return port::IoctlCall([](int fd, unsigned long request, void* argument) {
            return script.Ioctl(fd, request, argument);
        });
    });
}

// A page read's answer as the status line carries it: eight reads a byte,
// least significant bit first on bit 6.
void AppendByte(std::vector<std::uint8_t>& stream, std::uint8_t byte) {
    for (int bit = 0; bit < 8; ++bit) stream.push_back((byte >> bit) & 1 ? 0x40 : 0x00);
}

void WriteSeeds(const std::string& folder) {
    for (std::uint8_t control : {0x00, 0x01}) {
        std::vector<std::uint8_t> seed{control};
        AppendByte(seed, 0x05);
        AppendByte(seed, 0x06);
        std::uint8_t sum = 0;
        for (int i = 0; i < 512; ++i) {
            const auto byte = static_cast<std::uint8_t>(i * 7);
            AppendByte(seed, byte);
            sum = static_cast<std::uint8_t>(sum + byte);
        }
        AppendByte(seed, sum);
        AppendByte(seed, 0x05);  // the write's acknowledgement
        AppendByte(seed, 0x06);
        fuzz::WriteSeed(folder, control ? "read-write-driver" : "read-write-direct", seed);
    }
}

}  // namespace
}  // namespace murmex

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(murmex::WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace murmex;
    if (size == 0) return 0;
    Install();
    script.Reset(std::span(data + 1, size - 1));
    legacy::LinkState& link = legacy::Link();
    link.mode = data[0] & 1 ? legacy::kModeDriver : legacy::kModeDirect;
    link.port = 0x378;
    if (legacy::LinesOfMode(link.mode).SetUp(0x378, 1) != 0) fuzz::Broken("the scripted port does not open");
    const std::uint32_t address = static_cast<std::uint32_t>(data[0] >> 1) * legacy::kRecorderPageBytes;
    std::array<std::uint8_t, legacy::kRecorderPageBytes> page{};
    legacy::LinkReadPage(address, page);
    legacy::LinkWritePage(address, page);
    legacy::LinkEraseBlock(address / legacy::kRecorderBlockBytes);
    legacy::LinkReadPage(address, page);
    return 0;
}
