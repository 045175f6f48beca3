// Fuzzes the player's engine: any bytes as an MXD file, played on the fast
// virtual device with the clock stepped, paused, sought and stopped as the
// input says, and its frame statistics. No chunk may be longer than a slot
// holds and no position may pass the file's total.
//
// Input: eight operation bytes (top three bits the operation, low five its
// argument), then the MXD file.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "FrameStatistics.h"
#include "FuzzSupport.h"
#include "MxdFileLoad.h"
#include "PlaybackEngine.h"

extern "C" void vInitDecoder();
extern "C" void vDecode(short* out160, const unsigned char* frame);

namespace murmex::player {
namespace {

constexpr std::size_t kOperations = 8;

class FuzzView final : public PlayerView {
public:
    PlaybackEngine* engine = nullptr;
    void RequestBufferFill() override { engine->Refill(); }
    void ShowTime(const std::string&, int value) override {
        if (value < 0 || value > kPositionRange) fuzz::Broken("position slider out of range");
    }
    bool Dragging() const override { return false; }
    void ShowDeviceError(const std::string&) override {}
    void TransportChanged() override {}
};

void CheckPosition(const PlaybackEngine& engine) {
    if (engine.DecodePosition().offset > engine.FrameData().size()) fuzz::Broken("decode position past the data");
    if (engine.PcmBeforePosition() > engine.TotalPcmBytes()) fuzz::Broken("position past the total");
}

void Apply(PlaybackEngine& engine, std::uint8_t operation) {
    const int argument = operation & 0x1F;
    switch (operation >> 5) {
    case 0: {
        const bool fromTheEnd = engine.DecodePosition().offset >= engine.FrameData().size();
        const std::uint64_t before = engine.PcmBeforePosition();
        engine.Play();
        const std::uint64_t after = engine.PcmBeforePosition();
        // Play at the end starts over from the beginning.
        const std::uint64_t start = fromTheEnd && after < before ? 0 : before;
        if (after < start || after - start > kChunkBytes) fuzz::Broken("a chunk longer than a slot");
        break;
    }
    case 1: engine.Pause(); break;
    case 2: engine.Seek(argument * 323); break;
    case 3: engine.Tick(); break;
    case 4:
        wave::clock::Step(static_cast<std::uint64_t>(argument) * 300);
        engine.Tick();
        break;
    case 5: engine.Stop(); break;
    case 6: engine.SetVolumeSlider(argument * 1057); break;
    default: FrameStatisticsText(engine.FrameData()); break;
    }
}

}  // namespace
}  // namespace murmex::player

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace murmex::player;
    if (size < kOperations) return 0;
    LoadedMxd file = MxdFromBytes({data + kOperations, data + size});
    if (file.outcome != LoadedMxd::Outcome::Loaded) return 0;
    FuzzView view;
    PlaybackEngine engine(view, {vInitDecoder, vDecode});
    view.engine = &engine;
    engine.Load(std::move(file.frameData));
    for (std::size_t i = 0; i < kOperations; ++i) {
        Apply(engine, data[i]);
        CheckPosition(engine);
    }
    engine.Stop();
    return 0;
}

namespace {

void WriteSeeds(const std::string& folder) {
    using Bytes = std::vector<std::uint8_t>;
    // Play, step, tick, pause in a run, seek, play, step, stop.
    const Bytes operations = {0x00, 0x8A, 0x60, 0x20, 0x4F, 0x00, 0x9F, 0xA0};
    Bytes mixed = operations;
    mixed.insert(mixed.end(), {'M', 'X', 'D', 'S', 0xFF, 0xFF});
    mixed.insert(mixed.end(), 24, 0x80);
    mixed.insert(mixed.end(), {0xE0, 0x10, 0xC3, 1, 2, 3});
    mixed.insert(mixed.end(), 18, 0x4A);
    mixed.insert(mixed.end(), {0x10, 1, 2});
    murmex::fuzz::WriteSeed(folder, "mixed", mixed);
    Bytes runs = operations;
    runs.insert(runs.end(), {'M', 'X', 'T', 'L', 0xF8, 0x0F, 0xF8, 0x0F, 0xE5});
    murmex::fuzz::WriteSeed(folder, "chunk-runs", runs);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("MURMEX_AUDIO", "virtual:fast", 1);
    murmex::wave::clock::Hold();
    return murmex::fuzz::WriteSeedsWhenAsked(WriteSeeds);
}
