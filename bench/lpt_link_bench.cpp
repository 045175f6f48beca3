// The recorder link's page reads over the emulated parallel port, through
// the ppdev code and the port driver's command lists (mode 'N'): a whole
// 16 MB recorder read page by page. Prints
//  - data bytes per register access against the protocol's limit, computed
//    here from its line sequences (18 accesses per byte sent, 26 per byte
//    read, every byte of a request and its answer counted), and against the
//    bare reading limit of 1/26;
//  - wall time against a bare loop of as many emulated register accesses
//    (clock up, status, clock down, as the receiving lines do);
//  - the time a real port takes at the default delays, from the virtual
//    clock at 1 us per access.
//   lpt_link_bench [MEGABYTES]
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LinkCalls.h"
#include "PluggedRecorder.h"
#include "PortClock.h"
#include "PortFinder.h"
#include "Ports.h"
#include "RecorderLink.h"

namespace {

using namespace murmex;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kAccessesPerByteSent = 18;
constexpr std::uint64_t kAccessesPerByteRead = 26;
constexpr std::uint64_t kRequestBytes = 7;
constexpr std::uint64_t kAnswerBytes = 2 + 512 + 1;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::string MakeImage(std::uint64_t bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / "murmex-lpt-bench.tmf").string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(16384);
    for (std::uint64_t at = 0; at < bytes; at += block.size()) {
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((at + i) * 7 >> 3);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 16;
    if (megabytes == 0 || megabytes > 64) {
        std::fprintf(stderr, "usage: lpt_link_bench [MEGABYTES 1-64]\n");
        return 2;
    }
    const std::uint64_t bytes = megabytes << 20;
    const std::string image = MakeImage(bytes);
    lptrecorder::PluggedRecorder plugged(lptrecorder::ParseLptOptions(image + ",access-ns=1000"));
    lptrecorder::LptRecorder& recorder = plugged.Recorder();
    if (legacy::FindRecorder('N', 1) != 0x378) {
        std::fprintf(stderr, "the emulated recorder did not answer\n");
        return 1;
    }
    legacy::SetDelays(20, 1067, 30);

    std::array<std::uint8_t, legacy::kRecorderPageBytes> page{};
    const std::uint64_t accessesBefore = recorder.Accesses();
    const std::uint64_t virtualBefore = recorder.NowNs();
    const auto start = Clock::now();
    for (std::uint64_t address = 0; address < bytes; address += page.size()) {
        if (!legacy::LinkReadPage(static_cast<std::uint32_t>(address), page)) {
            std::fprintf(stderr, "page 0x%08llx failed\n", static_cast<unsigned long long>(address));
            return 1;
        }
    }
    const double linkSeconds = Seconds(start);
    const std::uint64_t accesses = recorder.Accesses() - accessesBefore;
    const double virtualSeconds = static_cast<double>(recorder.NowNs() - virtualBefore) / 1e9;

    port::Ports& ports = port::Ports::Instance();
    const auto bareStart = Clock::now();
    // The receiving lines' own pattern (clock up, status, clock down), which
    // nearly every access of a page read follows, with no link around it.
    for (std::uint64_t i = 0; i < accesses; i += 3) {
        ports.Out(0x378, 0x25);
        ports.In(0x379);
        ports.Out(0x378, 0x24);
    }
    const double bareSeconds = Seconds(bareStart);

    const std::uint64_t pages = bytes / page.size();
    const double perAccess = static_cast<double>(bytes) / static_cast<double>(accesses);
    const double protocolLimit =
        512.0 / static_cast<double>(kRequestBytes * kAccessesPerByteSent + kAnswerBytes * kAccessesPerByteRead);
    const double readingLimit = 1.0 / static_cast<double>(kAccessesPerByteRead);
    std::printf("read %llu MB in %llu pages, %llu register accesses\n", static_cast<unsigned long long>(megabytes),
                static_cast<unsigned long long>(pages), static_cast<unsigned long long>(accesses));
    std::printf("data bytes per access: %.6f; protocol limit %.6f (ratio %.4f); bare reading limit %.6f (ratio %.4f)\n",
                perAccess, protocolLimit, perAccess / protocolLimit, readingLimit, perAccess / readingLimit);
    std::printf("wall time: link %.2f s, bare loop of %llu emulated accesses %.2f s (ratio %.2f)\n", linkSeconds,
                static_cast<unsigned long long>(accesses), bareSeconds, linkSeconds / bareSeconds);
    std::printf("a real port at 1 us per access and the default delays: %.1f s (%.1f kB/s)\n", virtualSeconds,
                static_cast<double>(bytes) / 1024.0 / virtualSeconds);
    std::filesystem::remove(image);
    return 0;
}
