// True Speech against GSM 6.10 in the same run: encode and decode of an hour
// of speech (the fixture voice, repeated) through the audio compression
// manager, as times realtime on one core, and the ratio between the codecs.
//
//   truespeech_bench [SECONDS]   (3600 unless given)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "Acm.h"
#include "GsmDriver.h"
#include "TrueSpeechDriver.h"

namespace {

using namespace murmex;
using namespace murmex::acm;

// Sizes the output with acmStreamSize for the whole input, converts it in one header and trims to
// destinationUsed; any failing call ends the process with status 1, so no figure is printed for a
// conversion that did not run.
std::vector<std::uint8_t> Convert(const WaveFormat& from, const WaveFormat& to, const std::vector<std::uint8_t>& data) {
    StreamHandle s = 0;
    std::uint32_t room = 0;
    if (acmStreamOpen(s, 0, from, to) || acmStreamSize(s, static_cast<std::uint32_t>(data.size()), room)) std::exit(1);
    std::vector<std::uint8_t> out(room);
    StreamHeader h;
    h.source = data;
    h.destination = out;
    if (acmStreamPrepareHeader(s, h) || acmStreamConvert(s, h) || acmStreamUnprepareHeader(s, h)) std::exit(1);
    acmStreamClose(s);
    out.resize(h.destinationUsed);
    return out;
}

// The fixture voice (16-bit mono at 7221 Hz, a plain 44-byte header) at 8000 Hz.
std::vector<std::uint8_t> Voice() {
    std::ifstream in(MURMEX_FIXTURE_DIR "/speech-7221.wav", std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() <= 44) std::exit(1);
    // Drops the 44-byte header and an odd trailing byte so that only whole 16-bit samples are
    // kept, e.g. 1045 file bytes give 1001 data bytes, of which 1000 are kept.
    const std::vector<std::uint8_t> pcm(file.begin() + 44, file.end() - static_cast<std::ptrdiff_t>((file.size() - 44) % 2));
    return Convert(WaveFormat::Pcm(7221, 16, 1), WaveFormat::Pcm(8000, 16, 1), pcm);
}

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3600;
    const auto voice = Voice();
    std::vector<std::uint8_t> pcm;
    // Bytes of 16-bit samples at 8000 Hz, e.g. 3600 s gives 28,800,000 samples or 57,600,000
    // bytes; the loop repeats the voice and cuts its last copy so the buffer ends exactly there.
    const std::size_t want = static_cast<std::size_t>(seconds * 8000) * 2;
    while (pcm.size() < want) pcm.insert(pcm.end(), voice.begin(), voice.begin() + static_cast<std::ptrdiff_t>(std::min(voice.size(), want - pcm.size())));
    const WaveFormat linear = WaveFormat::Pcm(8000, 16, 1);
    double speed[2][2] = {};
    const WaveFormat codecs[2] = {GsmDriver::Format(), TrueSpeechDriver::Format()};
    const char* names[2] = {"GSM 6.10", "True Speech"};
    for (int c = 0; c < 2; ++c) {
        auto start = std::chrono::steady_clock::now();
        const auto coded = Convert(linear, codecs[c], pcm);
        // Seconds of sound per second of wall time, e.g. an hour encoded in 2 s is 1800x realtime.
        speed[c][0] = seconds / Seconds(start);
        start = std::chrono::steady_clock::now();
        const auto decoded = Convert(codecs[c], linear, coded);
        speed[c][1] = seconds / Seconds(start);
        std::printf("%-12s encode %8.0fx realtime, decode %8.0fx realtime (%zu coded bytes, %zu samples back)\n",
                    names[c], speed[c][0], speed[c][1], coded.size(), decoded.size() / 2);
    }
    // A ratio above 1 means True Speech ran faster than GSM 6.10.
    std::printf("True Speech / GSM 6.10: encode %.3f, decode %.3f\n", speed[1][0] / speed[0][0], speed[1][1] / speed[0][1]);
    return 0;
}
