// Fuzzes the True Speech decoding path: any frames behind the format's own
// record or behind a record taken from the input, through a whole stream.
// Checks that a stream only opens on a record that describes the format,
// that every whole frame gives its 240 samples and a piece of a frame none,
// and that the decoder our encoder models gives the very same samples.
//
// Input: a control byte; when its lowest bit is set, a record length and
// the record follow; the rest is the coded data.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Acm.h"
#include "FuzzSupport.h"
#include "TrueSpeechDriver.h"
#include "TrueSpeechFrame.h"
#include "TrueSpeechSynthesis.h"
#include "WaveFormat.h"

namespace {

using namespace murmex;
using namespace murmex::acm;
namespace ts = murmex::acm::truespeech;

void WriteSeeds(const std::string& folder) {
    std::vector<std::uint8_t> frames(8 * ts::kFrameBytes);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    std::vector<std::uint8_t> plain{0};
    plain.insert(plain.end(), frames.begin(), frames.end());
    fuzz::WriteSeed(folder, "frames", plain);
    const auto record = TrueSpeechDriver::Format().ToBytes();
    std::vector<std::uint8_t> withRecord{1, static_cast<std::uint8_t>(record.size())};
    withRecord.insert(withRecord.end(), record.begin(), record.end());
    withRecord.insert(withRecord.end(), frames.begin(), frames.begin() + ts::kFrameBytes + 5);
    fuzz::WriteSeed(folder, "record-and-piece", withRecord);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::WriteSeedsWhenAsked(WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    WaveFormat record = TrueSpeechDriver::Format();
    if (data[0] & 1) {
        if (rest.empty()) return 0;
        const std::size_t length = std::min<std::size_t>(rest[0], rest.size() - 1);
        const auto parsed = WaveFormat::FromBytes(rest.subspan(1, length));
        if (!parsed) return 0;
        record = *parsed;
        rest = rest.subspan(1 + length);
    }
    const WaveFormat pcm = WaveFormat::Pcm(8000, 16, 1);
    StreamHandle s = 0;
    const MmResult opened = acmStreamOpen(s, 0, record, pcm);
    if ((opened == MMSYSERR_NOERROR) != TrueSpeechDriver::IsTrueSpeech(record)) fuzz::Broken("open against the record");
    if (opened != MMSYSERR_NOERROR) return 0;

    const std::size_t frames = rest.size() / ts::kFrameBytes;
    std::vector<std::uint8_t> out(frames * ts::kFrameSamples * 2 + 64);
    StreamHeader h{rest, 0, out, 0};
    if (acmStreamPrepareHeader(s, h) != MMSYSERR_NOERROR || acmStreamConvert(s, h) != MMSYSERR_NOERROR ||
        acmStreamUnprepareHeader(s, h) != MMSYSERR_NOERROR || acmStreamClose(s) != MMSYSERR_NOERROR)
        fuzz::Broken("stream call");
    if (h.sourceUsed != frames * ts::kFrameBytes) fuzz::Broken("source used is not the whole frames");
    if (h.destinationUsed != frames * ts::kFrameSamples * 2) fuzz::Broken("samples are not 240 a frame");

    ts::Synthesis model;
    std::array<std::int16_t, ts::kFrameSamples> samples;
    for (std::size_t f = 0; f < frames; ++f) {
        model.DecodeFrame(ts::Unpack(rest.subspan(f * ts::kFrameBytes).first<ts::kFrameBytes>()), samples);
        for (std::size_t i = 0; i < ts::kFrameSamples; ++i) {
            const std::size_t at = 2 * (f * ts::kFrameSamples + i);
            const auto decoded = static_cast<std::int16_t>(out[at] | out[at + 1] << 8);
            if (decoded != samples[i]) fuzz::Broken("model and decoder differ");
        }
    }
    return 0;
}
