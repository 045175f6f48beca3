// Fuzzes the wave editor's session: any bytes opened as a WAV file through
// vexdll.dll (loaded by name, as the editor loads it), then a sequence of
// mouse, key and edit commands taken from the input's tail. After every
// command the selection stays inside the sound (SPos <= EPos <= Size) and
// the waveform levels from the block summary equal a scan of every frame.
//
// Input: one byte N (commands, at most 63), the WAV file, then N command
// pairs (what, where) at the end.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "FuzzSupport.h"
#include "QuietFrontEnd.h"
#include "ProgramDirectory.h"

namespace {

using namespace murmex::editor;

// vexdll.dll from the suite's program folder (build/bin beside build/fuzz),
// or from MURMEX_BIN_DIR.
const VexLibrary& Library() {
    static std::optional<VexLibrary> library = [] {
        const char* bin = std::getenv("MURMEX_BIN_DIR");
        const std::filesystem::path dir =
            bin != nullptr && *bin != '\0' ? bin : std::filesystem::path(murmex::platform::ProgramDirectory()) / "../bin";
        std::string missing;
        auto lib = VexLibrary::Load(&missing, (dir / "vexdll.dll").string());
        if (!lib) {
            std::fprintf(stderr, "%s\n", missing.c_str());
            std::abort();
        }
        return lib;
    }();
    return *library;
}

void Check(const EditorSession& s) {
    const auto& now = s.Select().now;
    if (!s.Select().Dragging() && !(0 <= now.SPos && now.SPos <= now.EPos && now.EPos <= s.MainWave.Size))
        murmex::fuzz::Broken("a selection outside the sound");
    const std::span<const std::uint8_t> sound(s.MainWave.data(), static_cast<std::size_t>(s.MainWave.Size));
    if (s.MainLevels() != ScanColumns(SampleLayout::Of(s.MainFormatHead), sound, s.MainColumns))
        murmex::fuzz::Broken("summary levels differ from a plain scan");
}

void Run(EditorSession& s, std::uint8_t what, std::uint8_t where) {
    const int column = where * 2 - 50;  // also outside the picture
    switch (what % 13) {
        case 0: s.MouseDown(MouseButton::Left, column); break;
        case 1: s.MouseMove(column); break;
        case 2: s.MouseUp(MouseButton::Left, column); break;
        case 3: s.KeyLeft(where & 1); break;
        case 4: s.KeyRight(where & 1); break;
        case 5: s.ShiftReleased(); break;
        case 6: s.CutRutin(); break;
        case 7: s.CopyRutin(); break;
        case 8: s.PasteRutin(); break;
        case 9: s.DeleteRutin(); break;
        case 10: s.Undo(); break;
        case 11: s.Redo(); break;
        default: s.SetPictureWidths(2 + where, 2 + where / 2); break;
    }
}

void WriteSeeds(const std::string& folder) {
    // 8-bit mono and 16-bit stereo PCM with a few commands each.
    auto wav = [](std::uint16_t channels, std::uint16_t bits, std::size_t bytes) {
        const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
        std::vector<std::uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                       1, 0, static_cast<std::uint8_t>(channels), 0, 0x40, 0x1F, 0, 0, 0, 0, 0, 0,
                                       static_cast<std::uint8_t>(align), 0, static_cast<std::uint8_t>(bits), 0,
                                       'd', 'a', 't', 'a', static_cast<std::uint8_t>(bytes), static_cast<std::uint8_t>(bytes >> 8), 0, 0};
        for (std::size_t i = 0; i < bytes; ++i) f.push_back(static_cast<std::uint8_t>(i * 7));
        return f;
    };
    const std::vector<std::uint8_t> commands = {0, 10, 2, 200, 6, 0, 4, 0, 8, 0, 10, 0, 11, 0, 3, 1, 9, 0};
    for (auto [name, file] : {std::pair{"mono8", wav(1, 8, 3000)}, std::pair{"stereo16", wav(2, 16, 4000)}}) {
        std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(commands.size() / 2)};
        input.insert(input.end(), file.begin(), file.end());
        input.insert(input.end(), commands.begin(), commands.end());
        murmex::fuzz::WriteSeed(folder, name, input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace murmex;
    if (size < 1) return 0;
    const std::size_t commands = std::min<std::size_t>(data[0] % 64, (size - 1) / 2);
    const std::size_t fileSize = size - 1 - 2 * commands;
    const std::string& path = fuzz::ScratchFile(".wav");
    if (!fuzz::WriteWholeFile(path, data + 1, fileSize)) std::abort();
    QuietFrontEnd frontEnd;
    frontEnd.openPath = path;
    EditorSession session(Library(), frontEnd);
    session.FileOpenRutin();
    Check(session);
    const std::uint8_t* command = data + 1 + fileSize;
    for (std::size_t i = 0; i < commands; ++i, command += 2) {
        Run(session, command[0], command[1]);
        Check(session);
    }
    return 0;
}
