// Messages through CRecorder on card images of every variant: create, write
// in pieces, read back, data messages and their names, deletion.
#include <cstring>
#include <set>

#include "ScratchCard.h"

namespace murmex::test {
namespace {

// Fixture run once per card variant: each test gets a fresh scratch card mounted into recorder_,
// and the one-letter helpers read sizes from the current variant.
class Messages : public ::testing::TestWithParam<VariantDescriptor> {
protected:
    void SetUp() override {
        // The card is built here from the test parameter, so MountCard sees an image of the
        // variant under test.
        card_.emplace(GetParam());
        // ASSERT inside SetUp ends the test before its body if the image does not mount.
        ASSERT_TRUE(MountCard(recorder_, *card_));
    }
    CCardDevice& Device() { return card_->Device(); }
    // CurrentLayout is dereferenced unchecked, so this is only valid once the mount in SetUp has
    // succeeded.
    const CardLayout& Layout() { return *recorder_.Store().CurrentLayout(); }
    const VariantDescriptor& V() const { return GetParam(); }
    std::uint32_t S() const { return GetParam().blockSize; }
    // The header offset is taken off a chain's capacity and off the first piece in the tests
    // below.
    std::uint32_t H() const { return GetParam().HeaderOffset(); }
    std::uint32_t FreeBlocks() { return recorder_.Store().GetFreeBlockCount(); }
    // Blocks of the message in (folder, slot), in chain order.
    std::vector<std::uint32_t> Chain(std::uint32_t folder, std::uint32_t slot) {
        // The first block's byte address divided by S gives its block index, e.g. address 3*S
        // gives block 3.
        std::vector<std::uint32_t> blocks{recorder_.Store().GetFirstBlockAddress(folder, slot) / S()};
        for (std::uint32_t b = blocks.front();;) {
            const std::uint32_t c = Layout().Link(b);
            // Any link not strictly between b and blockCount ends the walk, so end and free
            // markers and backward links all stop it; the helper expects each block to link to a
            // higher one.
            if (c <= b || c >= V().blockCount) break;
            blocks.push_back(b = c);
        }
        return blocks;
    }

    // Empty until SetUp, which builds the image from the parameter.
    std::optional<ScratchCard> card_;
    CRecorder recorder_;
};

// VariantName gives each instance a readable name in test output.
INSTANTIATE_TEST_SUITE_P(Cards, Messages, ::testing::ValuesIn(AllVariants()), VariantName);

// Data message contents: the name prefix (length, name, NUL) and the file.
std::vector<std::uint8_t> WithNamePrefix(const std::string& name, const std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t> out(4);
    // The stored prefix counts its own 4 bytes, the name and the NUL; for "report.doc" that is 4 +
    // 10 + 1 = 15.
    const auto p = static_cast<std::uint32_t>(4 + name.size() + 1);
    // Little-endian: 15 is stored as 0F 00 00 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(p >> (8 * i));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

TEST_P(Messages, VoiceMessagesRoundTripThroughTheCard) {
    const std::uint32_t freeBefore = FreeBlocks();
    // Two whole blocks plus part of a third, so the message spans three blocks.
    const auto first = Pattern(2 * S() + S() / 2 + 77, 1);
    const auto second = Pattern(5000, 2);
    const DateStamp stamp{23, 11, 5, 14, 7, 33};

    MessageInfo a;
    a.type = 0;
    a.length = static_cast<std::uint32_t>(first.size());
    a.stamp = stamp;
    ASSERT_TRUE(recorder_.CreateMessage(0, a));
    EXPECT_EQ(a.slot, 0u);
    EXPECT_EQ(a.fileName, std::string("MsgA001.") + recorder_.Store().GetDefaultExtension());
    // Pieces of 32768 bytes; writing and reading with different piece sizes checks that pieces
    // need not match blocks.
    ASSERT_TRUE(WriteWhole(recorder_, Device(), 0, a.slot, first, 32768));

    MessageInfo b;
    b.type = 1;
    b.length = static_cast<std::uint32_t>(second.size());
    b.stamp = stamp;
    ASSERT_TRUE(recorder_.CreateMessage(1, b));
    // A piece size of 777 makes pieces straddle block boundaries.
    ASSERT_TRUE(WriteWhole(recorder_, Device(), 1, b.slot, second, 777));

    // Three blocks for the first message and one for the second; this holds only if 5000 bytes fit
    // in a single block on every variant.
    EXPECT_EQ(FreeBlocks(), freeBefore - 3 - 1);
    // Free bytes are reported as whole free blocks times the block size.
    EXPECT_EQ(recorder_.GetFreeBytes(), std::uint64_t{FreeBlocks()} * S());
    EXPECT_EQ(ReadWhole(recorder_, Device(), 0, 0, first.size(), 5000), first);
    EXPECT_EQ(ReadWhole(recorder_, Device(), 1, 0, second.size()), second);
    // A second recorder mounted from the card sees only what WriteBack put there.
    ASSERT_TRUE(recorder_.Store().WriteBack());

    CRecorder later;
    ASSERT_TRUE(MountCard(later, *card_));
    EXPECT_EQ(later.GetTotalMessages(), 2u);
    // Bytes per second: speech-WAV variants use 1067 for both types, others use 1080 for type 0
    // and 496 for type 1.
    const std::uint32_t sp = V().speechWav ? 1067 : 1080;
    const std::uint32_t lp = V().speechWav ? 1067 : 496;
    // Only DVR variants keep the date stamp; others read it back as a default stamp.
    const DateStamp expectStamp = V().IsDvr() ? stamp : DateStamp{};
    MessageInfo info;
    ASSERT_TRUE(later.GetMessageInfo(0, 0, info));
    EXPECT_EQ(info.length, first.size());
    EXPECT_EQ(info.type, 0);
    // Integer division, e.g. 5000 bytes at 496 per second gives 10.
    EXPECT_EQ(info.seconds, first.size() / sp);
    EXPECT_EQ(info.stamp, expectStamp);
    // A voice message shows its file name unchanged.
    EXPECT_EQ(info.displayName, info.fileName);
    ASSERT_TRUE(later.GetMessageInfo(1, 0, info));
    EXPECT_EQ(info.length, second.size());
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.seconds, second.size() / lp);
    // Folder 1 names its messages MsgB, folder 0 MsgA.
    EXPECT_EQ(info.fileName, std::string("MsgB001.") + later.Store().GetDefaultExtension());
    EXPECT_EQ(ReadWhole(later, card_->Device(), 0, 0, first.size(), 4099), first);
    EXPECT_EQ(ReadWhole(later, card_->Device(), 1, 0, second.size()), second);

    // Repeat counts read consecutive pieces.
    MessageCursor cursor;
    ASSERT_TRUE(later.OpenMessage(0, 0, card_->Device(), cursor));
    std::vector<std::uint8_t> three(3 * 1000);
    // Three pieces of 1000 bytes land back to back in one buffer, and the cursor moves on by 3000.
    ASSERT_TRUE(later.ReadMessage(three, 1000, 3, cursor));
    EXPECT_EQ(cursor.position, 3000u);
    EXPECT_TRUE(std::equal(three.begin(), three.end(), first.begin()));
}

TEST_P(Messages, DataMessagesKeepTheirNames) {
    struct Case {
        std::string stored;
        std::string shown;
    };
    // Slashes, tabs and control bytes become underscores, and a name made only of dots becomes a
    // single underscore.
    const std::vector<Case> cases = {
        {"report.doc", "report.doc"},
        {"a/b.txt", "a_b.txt"},
        {"..", "_"},
        {".", "_"},
        {"tab\there", "tab_here"},
        {std::string("line\nbreak\x01", 11), "line_break_"},
        {"two-parts.txt", "two-parts.txt"},
    };
    // Each AddMessage appends to folder 0, so the expected slot is the case index.
    std::uint32_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const auto data = WithNamePrefix(c.stored, Pattern(3000 + slot, slot));
        // Type 0x80 marks a data message; AddMessage returns the slot it took.
        ASSERT_EQ(AddMessage(recorder_, Device(), 0, data, 0x80), slot);
        MessageInfo info;
        ASSERT_TRUE(recorder_.GetMessageInfo(0, slot, info));
        char base[16];
        // The prefix is the folder letter plus slot + 1 padded to three digits, e.g. slot 1 gives
        // "MsgA002-".
        std::snprintf(base, sizeof base, "MsgA%03u-", slot + 1);
        EXPECT_EQ(info.fileName, base + c.shown);
        EXPECT_EQ(info.displayName, c.shown);
        EXPECT_EQ(info.type, 0x80);
        EXPECT_EQ(info.length, data.size());
        // Data messages report no playing time.
        EXPECT_EQ(info.seconds, 0u);
        // Reading back returns the name prefix too, so stored bytes equal exactly what was
        // written.
        EXPECT_EQ(ReadWhole(recorder_, Device(), 0, slot, data.size()), data);
        ++slot;
    }
    // A data message whose prefix is still erased keeps the plain name.
    MessageInfo unwritten;
    unwritten.type = 0x80;
    unwritten.length = 100;
    ASSERT_TRUE(recorder_.CreateMessage(1, unwritten));
    EXPECT_EQ(unwritten.fileName, std::string("MsgB001.") + recorder_.Store().GetDefaultExtension());
    // The store's own file name lookup agrees with the name CreateMessage returned.
    EXPECT_EQ(recorder_.Store().GetMessageFileName(1, 0), unwritten.fileName);
}

TEST_P(Messages, EmptyMessage) {
    MessageInfo empty;
    empty.length = 0;
    if (V().IsDvr()) {
        // (L - 1) div S + 1 wraps to more blocks than any card has.
        EXPECT_FALSE(recorder_.CreateMessage(0, empty));
        EXPECT_EQ(recorder_.GetMessageCount(0), 0u);
        return;
    }
    // Lowest free block before creating; the empty message should take it as its header block.
    const std::uint32_t first = Layout().FindFreeBlock();
    ASSERT_TRUE(recorder_.CreateMessage(0, empty));
    // The header block is taken at once, so the next message goes elsewhere.
    EXPECT_EQ(Layout().Link(first), CardLayout::kMarkerEnd);
    const auto data = Pattern(100);
    ASSERT_TRUE(AddMessage(recorder_, Device(), 0, data));
    // The second message must not reuse the empty message's header block.
    EXPECT_NE(recorder_.Store().GetFirstBlockAddress(0, 1), first * S());
    ASSERT_TRUE(recorder_.Store().WriteBack());

    CRecorder later;
    ASSERT_TRUE(MountCard(later, *card_));
    MessageInfo info;
    ASSERT_TRUE(later.GetMessageInfo(0, 0, info));
    EXPECT_EQ(info.length, 0u);
    EXPECT_EQ(ReadWhole(later, card_->Device(), 0, 1, data.size()), data);
    std::vector<std::uint32_t> freed;
    std::uint32_t failed = 0;
    // Deleting the empty message releases only its header block.
    ASSERT_TRUE(later.DeleteMessage(0, 0, card_->Device(), [&](std::uint32_t a) { freed.push_back(a); }, failed));
    EXPECT_EQ(freed, std::vector<std::uint32_t>{first * S()});
}

TEST_P(Messages, ReadingPastTheChainEnd) {
    // Two blocks of data (with the marker header, three).
    const auto data = Pattern(S() + 100);
    ASSERT_TRUE(AddMessage(recorder_, Device(), 0, data));
    const auto chain = Chain(0, 0);
    // Bytes the chain can hold: its blocks times S, less the header offset.
    const std::uint32_t chainBytes = static_cast<std::uint32_t>(chain.size()) * S() - H();
    MessageCursor cursor;
    ASSERT_TRUE(recorder_.OpenMessage(0, 0, Device(), cursor));
    // The buffer is 16 bytes longer than the chain can hold, and one piece asks for all of it.
    std::vector<std::uint8_t> buffer(chainBytes + 16, 0);
    const int ok = recorder_.ReadMessage(buffer, chainBytes + 16, 1, cursor);
    if (V().IsDvr()) {
        // DVR refuses the whole overlong piece and leaves the cursor where it was.
        EXPECT_FALSE(ok);
        EXPECT_EQ(cursor.position, 0u);
        return;
    }
    // The marker format goes on reading its last block from the start.
    ASSERT_TRUE(ok);
    const auto last = card_->Block(chain.back());
    // The 16 bytes past the chain repeat the start of the raw last block.
    EXPECT_TRUE(std::equal(buffer.begin() + chainBytes, buffer.end(), last.begin()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
}

TEST_P(Messages, PieceThatFillsABlockIsWrittenWithoutReadingIt) {
    // Every device operation from this recorder is logged, so reads, erases and writes can be
    // counted per piece.
    TracingDevice device(Device());
    CRecorder recorder;
    ASSERT_TRUE(MountCard(recorder, *card_, &device));
    struct Piece {
        std::uint32_t length;
        std::size_t reads;
    };
    // First block: DVR from its start, marker from behind the header, which
    // must be read to keep the header. Second block: filled whole. Third:
    // one byte short of whole.
    const Piece pieces[] = {{S() - H(), V().IsDvr() ? 0u : 1u}, {S(), 0}, {S() - 1, 1}};
    MessageInfo info;
    // Exactly three blocks' capacity, so each of the three pieces ends on a block boundary.
    info.length = 3 * S() - H();
    ASSERT_TRUE(recorder.CreateMessage(0, info));
    MessageCursor cursor;
    ASSERT_TRUE(recorder.OpenMessage(0, info.slot, device, cursor));
    std::uint32_t seed = 0;
    for (const Piece& p : pieces) {
        // The log is cleared so that counts are per piece.
        device.log.clear();
        const auto data = Pattern(p.length, ++seed);
        ASSERT_TRUE(recorder.WriteMessage(data, p.length, 1, cursor));
        EXPECT_EQ(device.Count('R'), p.reads) << "piece " << seed;
        // Each piece stays inside one block, so it costs one erase and one write.
        EXPECT_EQ(device.Count('E'), 1u);
        EXPECT_EQ(device.Count('W'), 1u);
    }
    // The header survived the first piece in the marker format.
    if (!V().IsDvr()) {
        // The recorded length is the sum of the three pieces, (S - H) + S + (S - 1).
        EXPECT_EQ(recorder.Store().GetMessageInfo(0, info.slot)->length, 3 * S() - H() - 1);
    }
}

TEST_P(Messages, BlocksTakenForALength) {
    struct Case {
        const char* name;
        std::uint32_t blocks;  // L = blocks * S + extra
        std::int32_t extra;
        std::uint32_t dvr;
        std::uint32_t marker;
    };
    // The marker format needs one block more whenever L mod S is 0 or above S - 128.
    const Case cases[] = {
        {"S - 128", 1, -128, 1, 1},   {"S - 127", 1, -127, 1, 2}, {"S", 1, 0, 1, 2},
        {"S + 1", 1, 1, 2, 2},        {"2S - 128", 2, -128, 2, 2}, {"2S - 127", 2, -127, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t before = FreeBlocks();
        // Computed in 64 bits because extra can be negative, e.g. 2 blocks and -127 at S = 16384
        // gives 32641.
        const auto data = Pattern(static_cast<std::size_t>(std::int64_t{c.blocks} * S() + c.extra));
        const auto slot = AddMessage(recorder_, Device(), 0, data);
        ASSERT_TRUE(slot);
        // Blocks taken, read from the free count; for example S - 127 leaves L mod S above S -
        // 128, so the marker format takes 2.
        EXPECT_EQ(before - FreeBlocks(), V().IsDvr() ? c.dvr : c.marker);
        EXPECT_EQ(Chain(0, *slot).size(), V().IsDvr() ? c.dvr : c.marker);
        // The recorded length matches the data whatever number of blocks it took.
        EXPECT_EQ(recorder_.Store().GetMessageInfo(0, *slot)->length, data.size());
    }
}

TEST_P(Messages, DeleteFreesTheChainFromLastToFirstAndRenumbers) {
    const auto a = Pattern(S() + 5, 1);
    const auto b = Pattern(3 * S() + 7, 2);
    const auto c = Pattern(300, 3);
    const std::uint32_t freeBefore = FreeBlocks();
    for (const auto* data : {&a, &b, &c}) ASSERT_TRUE(AddMessage(recorder_, Device(), 0, *data));
    const auto chainB = Chain(0, 1);
    // 3S + 7 leaves a remainder of 7, so both formats need four blocks.
    ASSERT_EQ(chainB.size(), 4u);

    std::vector<std::uint32_t> freed;
    // A sentinel value that shows a successful delete leaves failed alone.
    std::uint32_t failed = 0xABCD;
    ASSERT_TRUE(recorder_.DeleteMessage(0, 1, Device(), [&](std::uint32_t address) { freed.push_back(address); }, failed));
    EXPECT_EQ(failed, 0xABCDu);
    std::vector<std::uint32_t> expected;
    // Expected order: the last block first, given as byte addresses.
    for (auto it = chainB.rbegin(); it != chainB.rend(); ++it) expected.push_back(*it * S());
    EXPECT_EQ(freed, expected);
    for (std::uint32_t block : chainB) {
        EXPECT_TRUE(card_->BlockErased(block)) << block;
        // Each freed block is both erased on the card and marked free in the layout.
        EXPECT_EQ(Layout().Link(block), CardLayout::kFree);
    }
    EXPECT_EQ(recorder_.GetMessageCount(0), 2u);
    MessageInfo info;
    ASSERT_TRUE(recorder_.GetMessageInfo(0, 1, info));
    EXPECT_EQ(info.length, c.size());
    // c moves from slot 2 to slot 1 and its name follows the new slot.
    EXPECT_EQ(info.fileName.substr(0, 7), "MsgA002");
    EXPECT_EQ(ReadWhole(recorder_, Device(), 0, 1, c.size()), c);
    ASSERT_TRUE(recorder_.Store().WriteBack());

    CRecorder later;
    ASSERT_TRUE(MountCard(later, *card_));
    EXPECT_EQ(later.GetMessageCount(0), 2u);
    // a takes two blocks and c one, so three stay taken after b is gone.
    EXPECT_EQ(later.Store().GetFreeBlockCount(), freeBefore - 3);
    EXPECT_EQ(ReadWhole(later, card_->Device(), 0, 0, a.size()), a);
    EXPECT_EQ(ReadWhole(later, card_->Device(), 0, 1, c.size()), c);
    // The freed blocks are the lowest free ones again.
    EXPECT_EQ(later.Store().CurrentLayout()->FindFreeBlock(), chainB.front());

    MessageCursor none;
    // After renumbering, slot 2 no longer exists, so delete and open both fail.
    EXPECT_FALSE(later.DeleteMessage(0, 2, card_->Device(), nullptr, failed));
    EXPECT_FALSE(later.OpenMessage(0, 2, card_->Device(), none));
}

TEST_P(Messages, DeleteFreesLinkedBlocksBeyondTheLength) {
    // Written beyond what was declared: the chain is longer than the length
    // the directory (or the marker header) gives, and delete frees it all.
    MessageInfo info;
    // Declared length 100, one block, but S + 200 bytes are written below, which links a second
    // block.
    info.length = 100;
    ASSERT_TRUE(recorder_.CreateMessage(0, info));
    const std::uint32_t before = FreeBlocks();
    std::vector<std::uint8_t> data(S() + 200, 0x5A);
    ASSERT_TRUE(WriteWhole(recorder_, Device(), 0, 0, data));
    const auto chain = Chain(0, 0);
    ASSERT_EQ(chain.size(), 2u);
    std::vector<std::uint32_t> freed;
    std::uint32_t failed = 0;
    ASSERT_TRUE(recorder_.DeleteMessage(0, 0, Device(), [&](std::uint32_t a) { freed.push_back(a); }, failed));
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{chain[1] * S(), chain[0] * S()}));
    // Measured against the count after creation: the marker format ends one block up, DVR ends
    // level.
    EXPECT_EQ(FreeBlocks(), before + (V().IsDvr() ? 0u : 1u));
}

TEST(MarkerDelete, LastBlockThatBeginsErasedIsFreedToo) {
    // The length stops at the erased bytes at the start of the second block,
    // but the chain links to it.
    ScratchCard card(*FindVariant(0xFF000006));
    CRecorder recorder;
    ASSERT_TRUE(MountCard(recorder, card));
    auto data = Pattern(16384 + 100);
    // The last 228 bytes, from 16384 - 128 to the end of the data, are set to the erased value
    // 0xFF.
    std::fill_n(data.begin() + 16384 - 128, 228, 0xFF);
    ASSERT_TRUE(AddMessage(recorder, card.Device(), 0, data));
    MessageInfo info;
    ASSERT_TRUE(recorder.GetMessageInfo(0, 0, info));
    // The length stops where the erased bytes begin.
    ASSERT_EQ(info.length, 16384u - 128);
    std::vector<std::uint32_t> freed;
    std::uint32_t failed = 0;
    ASSERT_TRUE(recorder.DeleteMessage(0, 0, card.Device(), [&](std::uint32_t a) { freed.push_back(a); }, failed));
    // Blocks 2 then 1, as byte addresses at 16384 bytes per block.
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{2 * 16384, 1 * 16384}));
    EXPECT_EQ(recorder.Store().GetFreeBlockCount(), 1019u);
}

TEST_P(Messages, FailedDeleteStopsAtTheBlockItCouldNotFree) {
    TracingDevice device(Device());
    CRecorder recorder;
    ASSERT_TRUE(MountCard(recorder, *card_, &device));
    ASSERT_TRUE(AddMessage(recorder, device, 0, Pattern(2 * S())));
    ASSERT_TRUE(recorder.Store().WriteBack());
    const std::uint32_t first = recorder.Store().GetFirstBlockAddress(0, 0);
    // The address of the block holding the message's last byte.
    const std::uint32_t last = recorder.Store().SeekBlock(first, 2 * S() - 1);
    // Only the erase of that block fails, and the delete starts from it.
    device.FailNext('E', last);
    std::uint32_t failed = 0;
    std::vector<std::uint32_t> freed;
    EXPECT_FALSE(recorder.DeleteMessage(0, 0, device, [&](std::uint32_t a) { freed.push_back(a); }, failed));
    // failed holds the address of the block that could not be erased, and the callback never ran.
    EXPECT_EQ(failed, last);
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(recorder.GetMessageCount(0), 0u);  // the slot is gone already, on the card too
    // The block is still linked in the layout, so it is not reused.
    EXPECT_NE(recorder.Store().CurrentLayout()->Link(last / S()), CardLayout::kFree);
    CRecorder later;
    ASSERT_TRUE(MountCard(later, *card_));
    EXPECT_EQ(later.GetMessageCount(0), 0u);
}

// The entry leaves the card before any block of the message is erased: a
// system area that cannot be written stops the delete with the message whole.
TEST_P(Messages, DeleteWhoseDirectoryCannotBeWrittenErasesNothing) {
    TracingDevice device(Device());
    CRecorder recorder;
    ASSERT_TRUE(MountCard(recorder, *card_, &device));
    const auto data = Pattern(2 * S(), 4);
    ASSERT_TRUE(AddMessage(recorder, device, 0, data));
    ASSERT_TRUE(recorder.Store().WriteBack());
    std::set<std::uint32_t> chain;
    // Stepping by half a block visits every block of the chain, and the set drops the repeats.
    for (std::uint32_t offset = 0; offset < data.size(); offset += S() / 2)
        chain.insert(recorder.Store().SeekBlock(recorder.Store().GetFirstBlockAddress(0, 0), offset));
    device.log.clear();
    // The next write fails, which here is the write of the system area.
    device.FailNext('W');
    std::uint32_t failed = 0;
    EXPECT_FALSE(recorder.DeleteMessage(0, 0, device, nullptr, failed));
    EXPECT_EQ(failed, CRecorder::kSystemAreaNotWritten);
    // No erase in the log may touch any of the message's blocks.
    for (const TracingDevice::Op& op : device.log)
        EXPECT_FALSE(op.kind == 'E' && chain.count(op.address)) << "erased " << op.address;
    CRecorder later;
    ASSERT_TRUE(MountCard(later, *card_));
    EXPECT_EQ(ReadWhole(later, card_->Device(), 0, 0, data.size()), data);
}

TEST(MarkerCreate, FailedHeaderWriteGivesTheSlotBack) {
    // An erase failure and a write failure are each tried on a fresh card.
    for (char failing : {'E', 'W'}) {
        SCOPED_TRACE(failing);
        ScratchCard card(*FindVariant(0xFF000003));
        TracingDevice device(card.Device());
        CRecorder recorder;
        ASSERT_TRUE(MountCard(recorder, card, &device));
        device.FailNext(failing);
        MessageInfo info;
        info.length = 500;
        EXPECT_FALSE(recorder.CreateMessage(0, info));
        EXPECT_EQ(recorder.GetMessageCount(0), 0u);
        // Block 1, which the header was given, is free again.
        EXPECT_EQ(recorder.Store().CurrentLayout()->Link(1), CardLayout::kFree);
        ASSERT_TRUE(recorder.CreateMessage(0, info));
        EXPECT_EQ(info.slot, 0u);
        // The retry takes slot 0 and block 1 again, byte address 16384.
        EXPECT_EQ(recorder.Store().GetFirstBlockAddress(0, 0), 16384u);
    }
}

}  // namespace
}  // namespace murmex::test
