// Selection and editing through the session as the window drives it, one
// table: mouse drags both ways and past the right edge, caret steps of three
// seconds, the ends, cut/copy/paste/delete (the whole sound too, clips
// longer than the clipboard's first buffer), paste at a caret and over a
// selection, undo and redo; each row gives the sound, the selection and the
// clipboard it must leave, as stretches of the original sound.
#include <random>
#include <sstream>

#include "EditorRig.h"

namespace murmex::editor::test {
namespace {

struct Range {
    std::int64_t from, to;
};

struct EditCase {
    const char* name;
    std::uint16_t bits;       // 8: 8000 B/s, 16: 16000 B/s (block alignment 2)
    std::int64_t size;
    const char* script;       // space-separated: down:X up:X L R SL SR shift cut copy paste del undo redo
    std::vector<Range> main;  // the sound afterwards, as stretches of the original
    Range selection;          // SPos, EPos
    std::vector<Range> clip;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Columns 100 and 300 of the 404-pixel picture over 240000 bytes.
constexpr std::int64_t A = 59553, B = 178660, N = 240000;

class EditTable : public EditorSessionTest, public ::testing::WithParamInterface<EditCase> {
protected:
    void Run(EditorSession& s, const std::string& script) {
        std::istringstream words(script);
        std::string w;
        while (words >> w) {
            if (w.rfind("down:", 0) == 0) s.MouseDown(MouseButton::Left, std::stoi(w.substr(5)));
            else if (w.rfind("move:", 0) == 0) s.MouseMove(std::stoi(w.substr(5)));
            else if (w.rfind("up:", 0) == 0) s.MouseUp(MouseButton::Left, std::stoi(w.substr(3)));
            else if (w == "L") s.KeyLeft(false);
            else if (w == "R") s.KeyRight(false);
            else if (w == "SL") s.KeyLeft(true);
            else if (w == "SR") s.KeyRight(true);
            else if (w == "shift") s.ShiftReleased();
            else if (w == "cut") s.CutRutin();
            else if (w == "copy") s.CopyRutin();
            else if (w == "paste") s.PasteRutin();
            else if (w == "del") s.DeleteRutin();
            else if (w == "undo") s.Undo();
            else if (w == "redo") s.Redo();
            else FAIL() << "unknown step " << w;
        }
    }
};

Bytes Stretches(const Bytes& original, const std::vector<Range>& ranges) {
    Bytes out;
    for (Range r : ranges) out.insert(out.end(), original.begin() + r.from, original.begin() + r.to);
    return out;
}

TEST_P(EditTable, LeavesSoundSelectionAndClip) {
    const EditCase& c = GetParam();
    Bytes original(static_cast<std::size_t>(c.size));
    std::mt19937 random(5);
    for (auto& b : original) b = static_cast<std::uint8_t>(random());
    ASSERT_TRUE(Open(WriteWav("in.wav", Pcm(8000, c.bits, 1), original)));

    Run(S(), c.script);

    EXPECT_EQ(Main(), Stretches(original, c.main));
    EXPECT_EQ(S().Select().now.SPos, c.selection.from);
    EXPECT_EQ(S().Select().now.EPos, c.selection.to);
    EXPECT_EQ(Clip(), Stretches(original, c.clip));
    const auto& sel = S().Select().now;
    EXPECT_LE(0, sel.SPos);
    EXPECT_LE(sel.SPos, sel.EPos);
    EXPECT_LE(sel.EPos, S().MainWave.Size);
    EXPECT_LE(sel.ePosX, EditorSession::kPictureWidth);
    EXPECT_EQ(S().Commands().save, S().MainWave.Size > 0);
}

const std::vector<Range> kWhole = {{0, N}};

INSTANTIATE_TEST_SUITE_P(
    Edits, EditTable,
    ::testing::Values(
        EditCase{"DragRight", 8, N, "down:100 move:200 up:300", kWhole, {A, B}, {}},
        EditCase{"DragLeft", 8, N, "down:300 up:100", kWhole, {A, B}, {}},
        EditCase{"DragPastRightEdge", 8, N, "down:300 up:900", kWhole, {B, N}, {}},
        EditCase{"ClickLeavesCaret", 8, N, "down:100 up:100", kWhole, {A, A}, {}},
        EditCase{"StepRight8Bit", 8, N, "down:0 up:0 R", kWhole, {24000, 24000}, {}},
        EditCase{"StepRight16Bit", 16, N, "down:0 up:0 R R L", kWhole, {48000, 48000}, {}},
        EditCase{"LeftAtStartStays", 8, N, "down:0 up:0 L", kWhole, {0, 0}, {}},
        EditCase{"RightAtEndStays", 8, N, "down:404 up:404 R", kWhole, {N, N}, {}},
        EditCase{"RightCollapsesToEnd", 8, N, "down:100 up:300 R", kWhole, {B, B}, {}},
        EditCase{"ShiftExtendsAndShrinks", 8, N, "down:0 up:0 SR SR SL", kWhole, {0, 24000}, {}},
        EditCase{"ShiftPastStartTurnsOver", 8, N, "down:100 up:100 shift SL SL SL", kWhole, {0, A}, {}},
        EditCase{"Copy", 8, N, "down:100 up:300 copy", kWhole, {A, B}, {{A, B}}},
        EditCase{"Cut", 8, N, "down:100 up:300 cut", {{0, A}, {B, N}}, {A, A}, {{A, B}}},
        EditCase{"Delete", 8, N, "down:300 up:100 del", {{0, A}, {B, N}}, {A, A}, {}},
        EditCase{"DeleteAll", 8, N, "down:0 up:404 del", {}, {0, 0}, {}},
        EditCase{"CutAllThenPaste", 8, N, "down:0 up:404 cut paste", kWhole, {0, N}, kWhole},
        EditCase{"CopyLongerThanClipBuffer", 8, 2 * N, "down:0 up:404 copy", {{0, 2 * N}}, {0, 2 * N}, {{0, 2 * N}}},
        EditCase{"PasteAtCaret", 8, N, "down:100 up:300 copy down:0 up:0 paste", {{A, B}, {0, N}}, {0, B - A}, {{A, B}}},
        EditCase{"PasteAtEnd", 8, N, "down:100 up:300 copy down:404 up:404 paste", {{0, N}, {A, B}}, {N, N + B - A}, {{A, B}}},
        EditCase{"PasteOverSelection", 8, N, "down:300 up:404 copy down:0 up:100 paste", {{B, N}, {A, N}}, {0, N - B}, {{B, N}}},
        EditCase{"CutWithoutSelectionKeepsClip", 8, N, "down:100 up:300 copy down:0 up:0 cut", kWhole, {0, 0}, {{A, B}}},
        EditCase{"UndoCut", 8, N, "down:100 up:300 cut undo", kWhole, {A, B}, {{A, B}}},
        EditCase{"RedoCut", 8, N, "down:100 up:300 cut undo redo", {{0, A}, {B, N}}, {A, A}, {{A, B}}},
        EditCase{"UndoPasteOverSelection", 8, N, "down:300 up:404 copy down:0 up:100 paste undo", kWhole, {0, A}, {{B, N}}},
        EditCase{"UndoTwiceRedoOnce", 8, N, "down:300 up:404 del down:0 up:100 del undo undo redo", {{0, B}}, {B, B}, {}},
        EditCase{"NewEditDropsRedo", 8, N, "down:300 up:404 del undo down:0 up:100 del redo", {{A, N}}, {0, 0}, {}}));

TEST_F(EditorSessionTest, TimeAndDescriptionFollowTheSelection) {
    ASSERT_TRUE(Open(WriteWav("in.wav", Pcm(8000, 8, 1), Pattern(N))));
    EXPECT_EQ(S().TimeText(), "00:00:00 / 00:30:00");
    S().MouseDown(MouseButton::Left, 0);
    S().MouseUp(MouseButton::Left, 0);
    S().KeyRight(false);
    S().ShiftReleased();
    S().KeyRight(true);
    S().KeyRight(true);
    EXPECT_EQ(S().TimeText(), "00:03:00 / 00:30:00");
    EXPECT_EQ(S().Description(), "00:03:00 - 00:09:00, bytes 24000-72000 of 240000");
    EXPECT_TRUE(S().HasSelection());
    // While the button is held the line follows the pointer and the time shows its byte.
    S().MouseDown(MouseButton::Left, 403);
    S().MouseMove(1000);
    EXPECT_EQ(S().DragColumn(), EditorSession::kPictureWidth);
    S().MouseMove(202);
    EXPECT_EQ(S().TimeText(), "00:15:03 / 00:30:00");  // byte 120298
    EXPECT_FALSE(S().Commands().cut);
    EXPECT_TRUE(S().MouseUp(MouseButton::Left, 202));  // a stretch: the pop-up opens
    EXPECT_EQ(S().DragColumn(), -1);
}

}  // namespace
}  // namespace murmex::editor::test
