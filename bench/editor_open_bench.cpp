// The wave editor's core on an hour of sound: open (vexdll's reader, then the
// waveform summary) and draw the waveform's columns, and a cut in the middle
// with the redraw after it, against reading the file alone in the same run.
// One hour of 8 kHz 8-bit mono and of 44.1 kHz 16-bit stereo. Prints
// milliseconds (median of a few runs) and each as a ratio to the plain read.
//
//   editor_open_bench [MINUTES]    (default 60)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "ProgramDirectory.h"
#include "QuietFrontEnd.h"

namespace {

using namespace murmex::editor;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Time(int runs, const std::function<void()>& fn, const std::function<void()>& prepare = [] {}) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = Clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(ms);
}

// A PCM WAV file of `seconds` of a slow sweep.
void WriteWav(const std::string& path, std::uint32_t rate, std::uint16_t bits, std::uint16_t channels,
              std::uint64_t seconds) {
    const std::uint32_t align = channels * bits / 8u;
    const std::uint64_t bytes = seconds * rate * align;
    std::ofstream out(path, std::ios::binary);
    auto le = [&](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.put(static_cast<char>(v >> (8 * i)));
    };
    out.write("RIFF", 4), le(36 + bytes, 4), out.write("WAVEfmt ", 8), le(16, 4), le(1, 2), le(channels, 2);
    le(rate, 4), le(rate * align, 4), le(align, 2), le(bits, 2), out.write("data", 4), le(bytes, 4);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 13 / 4096) ^ (i >> 9));
    for (std::uint64_t left = bytes; left > 0;) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size()));
        out.write(block.data(), n);
        left -= static_cast<std::uint64_t>(n);
    }
}

void ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(std::filesystem::file_size(path));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Bench(const VexLibrary& vex, const std::string& dir, const char* name, std::uint32_t rate, std::uint16_t bits,
           std::uint16_t channels, std::uint64_t seconds, int runs) {
    const std::string path = dir + "/" + name + ".wav";
    WriteWav(path, rate, bits, channels, seconds);
    QuietFrontEnd fe;
    fe.openPath = path;
    fe.tellOnStderr = true;
    auto session = std::make_unique<EditorSession>(vex, fe);
    std::size_t columns = 0;
    const double read = Time(runs, [&] { ReadAll(path); });
    const double open = Time(runs, [&] {
        session->FileOpenRutin();
        columns = session->MainLevels().size();
    });
    // Select about ten seconds in the middle, cut, and draw again.
    const double cut = Time(
        runs,
        [&] {
            session->CutRutin();
            columns += session->MainLevels().size();
        },
        [&] {
            session->MouseDown(MouseButton::Left, 200);
            session->MouseUp(MouseButton::Left, 201);
        });
    if (fe.told > 0 || columns == 0) std::fprintf(stderr, "editor: the sound did not open\n");
    std::printf("%-28s %8.1f MB  read %8.1f ms  open+draw %8.1f ms (%.2fx)  cut+draw %7.1f ms (%.2fx)\n", name,
                std::filesystem::file_size(path) / 1e6, read, open, open / read, cut, cut / read);
    session.reset();
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t minutes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 60;
    std::string missing;
    const std::string bin = murmex::platform::ProgramDirectory();
    auto vex = VexLibrary::Load(&missing, bin + "vexdll.dll");
    if (!vex) {
        std::fprintf(stderr, "editor_open_bench: %s\n", missing.c_str());
        return 3;
    }
    const std::string dir = std::filesystem::temp_directory_path() / ("murmex-editor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::printf("%llu minutes of sound; read = reading the file alone\n", static_cast<unsigned long long>(minutes));
    Bench(*vex, dir, "8 kHz 8-bit mono", 8000, 8, 1, minutes * 60, 5);
    Bench(*vex, dir, "44.1 kHz 16-bit stereo", 44100, 16, 2, minutes * 60, 3);
    std::filesystem::remove_all(dir);
    return 0;
}
