// The directory encodings as they land on the card, slot removal, and the
// marker format's message header and length.
#include "ScratchCard.h"

namespace murmex::test {
namespace {

// Mounted blank card of the test's variant.
class CardTest : public ::testing::TestWithParam<VariantDescriptor> {
protected:
    // Each test gets a fresh blank card built from the variant under test. A failed mount is a
    // fatal failure in SetUp, so the test body does not run against an unmounted store.
    void SetUp() override {
        card_.emplace(GetParam());
        ASSERT_TRUE(MountCard(recorder_, *card_));
    }
    // Mounts the card again into the same recorder, so the checks after it read what the card
    // holds rather than what the store kept in memory.
    void Remount() { ASSERT_TRUE(MountCard(recorder_, *card_)); }
    CMessageStore& Store() { return recorder_.Store(); }
    const VariantDescriptor& V() const { return GetParam(); }
    std::uint32_t S() const { return GetParam().blockSize; }
    // The store's in-memory directory image. Entries show up here as soon as the store writes
    // them, before any write-back puts them on the card.
    std::span<const std::uint8_t> Dir() { return Store().CurrentLayout()->DirectoryImage(); }

    // Held in an optional because the variant is known only through GetParam, which SetUp reads
    // after the fixture is built.
    std::optional<ScratchCard> card_;
    CRecorder recorder_;
};

// Empty subclasses, so that each suite below can be instantiated over its own subset of variants
// while sharing CardTest.
class Slots : public CardTest {};
class DvrSlots : public CardTest {};
class MarkerSlots : public CardTest {};
class DatedSlots : public CardTest {};
class PictureFolder : public CardTest {};

INSTANTIATE_TEST_SUITE_P(Cards, Slots, ::testing::ValuesIn(AllVariants()), VariantName);
INSTANTIATE_TEST_SUITE_P(Cards, DvrSlots, ::testing::ValuesIn(DvrVariants()), VariantName);
INSTANTIATE_TEST_SUITE_P(Cards, MarkerSlots, ::testing::ValuesIn(MarkerVariants()), VariantName);
INSTANTIATE_TEST_SUITE_P(Cards, DatedSlots,
                         ::testing::ValuesIn(VariantsWhere([](const VariantDescriptor& v) { return v.Generation() >= 1; })),
                         VariantName);
INSTANTIATE_TEST_SUITE_P(Cards, PictureFolder,
                         ::testing::ValuesIn(VariantsWhere([](const VariantDescriptor& v) { return v.pictureFolder; })),
                         VariantName);

// Byte offset of the spare entry right after a folder's 99th slot.
std::size_t SpareEntryOffset(const VariantDescriptor& v, std::uint32_t folder) {
    // Slot 99 is one entry past the last of the 99 slots. Marker: 2-byte entries, so 99 * 2 = 198.
    // Generation 0: 25 entries of 20 bytes per 512-byte sector, so slot 99 is in sector 99 / 25 =
    // 3 at entry 99 % 25 = 24. Others: 50 entries of 10 bytes per sector, so sector 1, entry 49.
    switch (v.encoding) {
        case DirectoryEncoding::Marker: return 512 * folder + 198;
        case DirectoryEncoding::Generation0: return 2048 * folder + 512 * 3 + 20 * 24;
        default: return 1024 * folder + 512 + 10 * 49;
    }
}

TEST_P(DvrSlots, LastSectorFieldsOfTheLength) {
    struct Case {
        const char* name;
        std::uint32_t blocks;  // L = blocks * S + extra
        std::int32_t extra;
        std::uint8_t sectors;  // full sectors before the last one
        std::uint16_t lastBytes;
    };
    // The sector count stored when the last block is completely full, e.g. 31 for S = 16384. Only
    // the last block is described: "block and a byte" stores 0 sectors and 1 byte, and "two blocks
    // less a byte" leaves 16383 = 31 * 512 + 511 bytes in the last block, which gives 31 and 511.
    const std::uint8_t full = static_cast<std::uint8_t>(S() / 512 - 1);
    const Case cases[] = {
        {"one byte", 0, 1, 0, 1},
        {"one sector", 0, 512, 0, 512},
        {"sector and a byte", 0, 513, 1, 1},
        {"one block", 1, 0, full, 512},
        {"block and a byte", 1, 1, 0, 1},
        {"two blocks less a byte", 2, -1, full, 511},
    };
    std::uint32_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Computed in 64 bits because extra may be negative. The slot number seeds the pattern so
        // that messages differ.
        const auto data = Pattern(static_cast<std::size_t>(std::int64_t{c.blocks} * S() + c.extra), slot);
        const auto created = AddMessage(recorder_, card_->Device(), 0, data);
        // Each case adds one message to folder 0 in the next free slot, so slot also counts the
        // messages written so far.
        ASSERT_EQ(created, slot);
        // With fewer than 25 cases, every entry lies in the folder's first directory sector, so
        // the offset is simply slot times the entry size.
        const auto e = Dir().subspan(V().Generation() == 0 ? 20 * slot : 10 * slot);
        if (V().Generation() == 0) {
            EXPECT_EQ(e[7], c.sectors);
            EXPECT_EQ(BE16(e, 5), c.lastBytes);
        } else {
            // The low five bits of byte 0 hold the sector count; the bits above them belong to the
            // type.
            EXPECT_EQ(e[0] & 0x1F, c.sectors);
            EXPECT_EQ(BE16(e, 3), c.lastBytes);
        }
        const auto info = Store().GetMessageInfo(0, slot);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->length, data.size());
        ++slot;
    }
    // And again from the card.
    ASSERT_TRUE(Store().WriteBack());
    // After write-back and remount, the lengths must be rebuilt from the entries on the card alone
    // and must match the in-memory results above.
    Remount();
    for (std::uint32_t i = 0; i < slot; ++i) {
        const auto info = Store().GetMessageInfo(0, i);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->length, std::int64_t{cases[i].blocks} * S() + cases[i].extra);
    }
}

// With S = 16384, one full block is 32 sectors. It is stored as 31 full sectors plus a last sector
// of 512 bytes, not as 32 and 0.
TEST(Generation0, FullBlockOf16384StoresSector31And512) {
    for (std::uint32_t code : {0xFF000001u, 0xFF000002u}) {
        SCOPED_TRACE(VariantCodeText(code));
        ScratchCard card(*FindVariant(code));
        CRecorder recorder;
        ASSERT_TRUE(MountCard(recorder, card));
        ASSERT_TRUE(AddMessage(recorder, card.Device(), 0, Pattern(16384)));
        const auto e = recorder.Store().CurrentLayout()->DirectoryImage();
        EXPECT_EQ(e[7], 31);
        EXPECT_EQ(BE16(e, 5), 512);
        EXPECT_EQ(BE16(e, 1), BE16(e, 3));  // first block is the last
        EXPECT_EQ(recorder.Store().GetMessageInfo(0, 0)->length, 16384u);
    }
}

TEST(Generation0, EntryKeepsStampAndDurationAsWritten) {
    ScratchCard card(*FindVariant(0xFF000001));
    CRecorder recorder;
    ASSERT_TRUE(MountCard(recorder, card));
    MessageInfo info;
    info.type = 0;
    // 1080 * 3661 + 500 = 3954380 bytes. The duration read back truncates 3954380 / 1080 = 3661.46
    // to 3661.
    info.length = 1080 * 3661 + 500;  // 1 h 1 min 1 s at 1080 bytes a second
    info.stamp = {124, 13, 40, 25, 61, 99};  // kept byte for byte, however odd
    ASSERT_TRUE(recorder.CreateMessage(2, info));
    // Generation 0 gives each folder 2048 bytes of directory, so slot 0 of folder 2 starts at byte
    // 4096.
    const auto e = recorder.Store().CurrentLayout()->DirectoryImage().subspan(2 * 2048, 20);
    const std::uint16_t first = BE16(e, 1);
    // The first message block on a blank card of this variant.
    EXPECT_EQ(first, 6);
    // (3954380 - 1) / 16384 = 241, so the message spans blocks 6 to 247.
    EXPECT_EQ(BE16(e, 3), first + (info.length - 1) / 16384);
    EXPECT_EQ(e[8], 0xFF);
    EXPECT_EQ(e[9], 0xFF);
    EXPECT_EQ(e[10], 0xFF);
    EXPECT_TRUE(std::equal(info.stamp.begin(), info.stamp.end(), e.begin() + 11));
    EXPECT_EQ(e[17], 1);
    EXPECT_EQ(e[18], 1);
    EXPECT_EQ(e[19], 1);
    MessageInfo back;
    ASSERT_TRUE(recorder.GetMessageInfo(2, 0, back));
    EXPECT_EQ(back.seconds, 3661u);
    EXPECT_EQ(back.stamp, info.stamp);
}

TEST_P(DatedSlots, DatePackingAndYearsAbove99) {
    struct Case {
        DateStamp stamp;
        DateStamp readBack;
    };
    // Years 100 to 127 are written as given but read back as an empty stamp.
    const Case cases[] = {
        {{24, 12, 31, 23, 59, 58}, {24, 12, 31, 23, 59, 58}},
        {{99, 1, 1, 0, 0, 0}, {99, 1, 1, 0, 0, 0}},
        {{100, 6, 15, 12, 0, 0}, {}},
        {{127, 6, 15, 12, 0, 0}, {}},
        {{128, 6, 15, 12, 0, 0}, {0, 6, 15, 12, 0, 0}},  // only seven bits of year are kept
    };
    std::uint32_t slot = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(AddMessage(recorder_, card_->Device(), 0, Pattern(10), 0, c.stamp));
        const auto e = Dir().subspan(10 * slot, 10);
        // Year in the top seven bits, month in the next four and day in the low five. For example,
        // {24, 12, 31} gives 24 << 9 | 12 << 5 | 31 = 12703.
        EXPECT_EQ(BE16(e, 5), ((c.stamp[0] & 0x7F) << 9) | (c.stamp[1] << 5) | c.stamp[2]);
        MessageInfo info;
        ASSERT_TRUE(recorder_.GetMessageInfo(0, slot, info));
        // The year is printed as an int so that a failure shows a number rather than a character.
        EXPECT_EQ(info.stamp, c.readBack) << "year " << int{c.stamp[0]};
        ++slot;
    }
}

// RemoveSlot moves the later entries down by one and clears the last used one.
TEST_P(Slots, RemovingSlot0OfThreeMovesTheOthersDown) {
    std::vector<std::uint32_t> firsts;
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(AddMessage(recorder_, card_->Device(), 1, Pattern(100 + i, i)));
        // Recorded so that the shift can be checked by block address after the removal.
        firsts.push_back(Store().GetFirstBlockAddress(1, i));
    }
    ASSERT_TRUE(Store().RemoveSlot(1, 0));
    EXPECT_EQ(Store().GetMessageCount(1), 2u);
    EXPECT_EQ(Store().GetFirstBlockAddress(1, 0), firsts[1]);
    EXPECT_EQ(Store().GetFirstBlockAddress(1, 1), firsts[2]);
    EXPECT_EQ(Store().GetFirstBlockAddress(1, 2), 0u);
    // Slot 1 now holds the third message, of 102 bytes.
    EXPECT_EQ(Store().GetMessageInfo(1, 1)->length, 102u);
    // Removal leaves the blocks alone.
    EXPECT_EQ(Store().GetFreeBlockCount(), V().blockCount - V().FirstAllocatable() - 3);
}

TEST_P(Slots, FullFolderAndRemovingItsLastSlot) {
    const std::uint32_t folder = 0;
    for (std::uint32_t i = 0; i < 99; ++i)
        ASSERT_EQ(AddMessage(recorder_, card_->Device(), folder, Pattern(1, i)), i);
    EXPECT_EQ(Store().GetMessageCount(folder), 99u);
    MessageInfo more;
    more.length = 10;
    // A 100th message is refused, and the refusal leaves the spare entry after slot 98 erased (all
    // 0xFF).
    EXPECT_FALSE(recorder_.CreateMessage(folder, more));
    const std::size_t spare = SpareEntryOffset(V(), folder);
    const std::size_t size = V().encoding == DirectoryEncoding::Marker ? 2 : V().Generation() == 0 ? 20 : 10;
    auto spareErased = [&] {
        const auto e = Dir().subspan(spare, size);
        return std::all_of(e.begin(), e.end(), [](std::uint8_t b) { return b == 0xFF; });
    };
    EXPECT_TRUE(spareErased());

    // Removing the last slot only clears it. Nothing follows it to move down, and the spare entry
    // is not pulled in.
    ASSERT_TRUE(Store().RemoveSlot(folder, 98));
    EXPECT_EQ(Store().GetMessageCount(folder), 98u);
    EXPECT_EQ(Store().GetFirstBlockAddress(folder, 98), 0u);
    EXPECT_TRUE(spareErased());
    // The next folder is untouched and the freed slot is taken again.
    EXPECT_EQ(Store().GetMessageCount(folder + 1), 0u);
    EXPECT_TRUE(recorder_.CreateMessage(folder, more));
    EXPECT_EQ(more.slot, 98u);
}

// Works on a SlotDirectory alone, without a card, so that the spare entry past the last slot can
// be written directly.
TEST_P(Slots, RemovingFromAFullFolderNeverTakesInTheEntryAfterIt) {
    SlotDirectory d(V());
    const std::uint32_t n = d.SlotCount(0);
    SlotEntry e;
    for (std::uint32_t i = 0; i <= n; ++i) {  // every slot, and the entry after the last one
        e.firstBlock = static_cast<std::uint16_t>(40 + i);
        d.Encode(0, i, e);
    }
    // Entries shift down, so slot k now holds 41 + k, up to slot n - 2 with 40 + n - 1.
    d.RemoveSlot(0, 0);
    EXPECT_EQ(d.Decode(0, 0).firstBlock, 41);
    EXPECT_EQ(d.Decode(0, n - 2).firstBlock, 40 + n - 1);
    // The last slot is emptied rather than taking the spare entry's 40 + n.
    EXPECT_TRUE(d.IsEmpty(0, n - 1));
    EXPECT_EQ(d.Decode(0, n).firstBlock, 40 + n);  // left where it is for the card check to report
}

TEST(EmptySlotTest, WhichByteMarksAnEmptySlot) {
    struct Case {
        std::uint32_t code;
        std::uint8_t byte0;
        std::uint8_t byte1;
        bool used;
    };
    // Generation 2 uses all of byte 0 for type and sectors; its empty mark is
    // the first block's high byte. The others look at byte 0.
    const Case cases[] = {
        {0xFF000021, 0xFF, 0x00, true},  {0xFF000023, 0xFF, 0x00, true}, {0xFF000021, 0x00, 0xFF, false},
        {0xFF000011, 0xFF, 0x00, false}, {0xFF000011, 0x00, 0xFF, true}, {0xFF000001, 0xFF, 0x00, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VariantCodeText(c.code) + " " + std::to_string(c.byte0) + " " + std::to_string(c.byte1));
        ScratchCard card(*FindVariant(c.code));
        // Only bytes 0 and 1 change between cases; the bytes after them are the same every time.
        card.Put(card.DirectoryAt(), std::vector<std::uint8_t>{c.byte0, c.byte1, 0x06, 0x02, 0x00});
        CRecorder recorder;
        ASSERT_TRUE(MountCard(recorder, card));
        EXPECT_EQ(recorder.GetMessageCount(0), c.used ? 1u : 0u);
        MessageInfo info;
        info.length = 10;
        // A new message takes the first empty slot: slot 1 when slot 0 counts as used, slot 0
        // otherwise.
        ASSERT_TRUE(recorder.CreateMessage(0, info));
        EXPECT_EQ(info.slot, c.used ? 1u : 0u);
    }
}

TEST(Generation2, TypeSevenWith31SectorsIsAUsedSlot) {
    for (std::uint32_t code : {0xFF000021u, 0xFF000022u}) {
        ScratchCard card(*FindVariant(code));
        CRecorder recorder;
        ASSERT_TRUE(MountCard(recorder, card));
        ASSERT_TRUE(AddMessage(recorder, card.Device(), 0, Pattern(16384), 7));
        // A full 16384-byte block stores 31 sectors, and with type 7, byte 0 comes out as 0xFF.
        // That is the byte other generations take as an empty slot, yet here the slot still counts
        // as used.
        EXPECT_EQ(recorder.Store().CurrentLayout()->DirectoryImage()[0], 0xFF);
        EXPECT_EQ(recorder.GetMessageCount(0), 1u);
        EXPECT_EQ(recorder.GetRecordKind(0, 0), 2);
        MessageInfo info;
        ASSERT_TRUE(recorder.GetMessageInfo(0, 0, info));
        EXPECT_EQ(info.type, 7);
        EXPECT_EQ(info.length, 16384u);
        // 16384 / 496 = 33 seconds, truncated.
        EXPECT_EQ(info.seconds, 16384u / 496);
    }
}

TEST(Generation1, TypesTwoAndThreeAreNotFound) {
    ScratchCard card(*FindVariant(0xFF000012));
    // Byte 0 0x40: type bits 6-5 = 2.
    card.Put(card.DirectoryAt(), std::vector<std::uint8_t>{0x40, 0x00, 0x06, 0x00, 0x10});
    CRecorder recorder;
    ASSERT_TRUE(MountCard(recorder, card));
    // The slot counts as used because byte 0 is not the empty mark, yet no message info is
    // returned for its type.
    EXPECT_EQ(recorder.GetMessageCount(0), 1u);
    MessageInfo info;
    EXPECT_FALSE(recorder.GetMessageInfo(0, 0, info));
}

TEST_P(Slots, TypesAcceptedByCreationAndRecordKinds) {
    struct Case {
        std::uint8_t type;
        bool gen01;   // generations 0 and 1, marker 03 and 04
        bool gen2;
        std::uint8_t kind;  // generation 2 record kind
    };
    const Case cases[] = {
        {0, true, true, 0},      {1, true, true, 0},       {2, false, true, 1},  {3, false, true, 1},
        {4, false, false, 0},    {5, false, false, 0},     {6, false, true, 2},  {7, false, true, 2},
        {0x80, true, true, 0x80}, {0x81, true, true, 0x80}, {0x85, true, true, 0x80},
    };
    std::uint32_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.type});
        // Speech-WAV variants accept every type. Otherwise, acceptance depends on whether the
        // variant is generation 2.
        const bool accepted = V().speechWav || (V().Generation() == 2 ? c.gen2 : c.gen01);
        const auto created = AddMessage(recorder_, card_->Device(), 0, Pattern(100, c.type), c.type);
        ASSERT_EQ(created.has_value(), accepted);
        if (!accepted) continue;
        // Record kinds exist only in generation 2; other generations report 0. Types 0x80 and
        // above all map to kind 0x80.
        EXPECT_EQ(recorder_.GetRecordKind(0, slot), V().Generation() == 2 ? c.kind : 0);
        ++slot;
    }
    // The slot after the last message is empty, which reads as 0xFF in generation 2 and 0
    // elsewhere.
    EXPECT_EQ(recorder_.GetRecordKind(0, slot), V().Generation() == 2 ? 0xFF : 0);
}

TEST_P(Slots, FolderAndFileNames) {
    const char* ext = V().speechWav ? ".wav" : ".mxd";
    EXPECT_EQ(Store().GetFolderName(0), "A");
    EXPECT_EQ(Store().GetFolderName(2), "C");
    // A folder index equal to the folder count is out of range and gets an empty name.
    EXPECT_EQ(Store().GetFolderName(V().folderCount), "");
    EXPECT_EQ(Store().GetMessageFileName(0, 0), std::string("MsgA001") + ext);
    // File numbers are one-based and three digits wide, so slot 98 becomes 099.
    EXPECT_EQ(Store().GetMessageFileName(2, 98), std::string("MsgC099") + ext);
    if (V().folderCount > 3) {
        EXPECT_EQ(Store().GetMessageFileName(3, 11), V().pictureFolder ? "MsgD012.jpg" : std::string("MsgD012") + ext);
    }
    EXPECT_EQ(Store().GetSlotCount(0), 99u);
    EXPECT_EQ(Store().GetMessageCount(V().folderCount), 0u);
}

TEST_P(PictureFolder, Slot130OfThePictureFolderIsInSector4AtByte4) {
    EXPECT_EQ(Store().GetFolderName(3), "Pic");
    EXPECT_EQ(Store().GetSlotCount(3), 255u);
    // The picture folder's 2-byte entries start at directory sector 3, so slot s sits at 3 * 512 +
    // 2 * s. Slot 130 gives 1796 = 4 * 512 + 4.
    card_->Put(card_->DirectoryAt() + 4 * 512 + 4, BE16Bytes(0x0123));
    Remount();
    // Addresses are block numbers times S. The neighbouring slots stay empty and read as 0.
    EXPECT_EQ(Store().GetFirstBlockAddress(3, 130), 0x0123u * S());
    EXPECT_EQ(Store().GetFirstBlockAddress(3, 129), 0u);
    EXPECT_EQ(Store().GetFirstBlockAddress(3, 131), 0u);
    EXPECT_EQ(Store().GetMessageFileName(3, 130), "MsgD131.jpg");
}

TEST_P(PictureFolder, RemovalCrossesFromSector3IntoSector4) {
    // Slots 126-129: sector 3 bytes 252 and 254, sector 4 bytes 0 and 2.
    card_->Put(card_->DirectoryAt() + 3 * 512 + 252, std::vector<std::uint8_t>{0, 20, 0, 21});
    card_->Put(card_->DirectoryAt() + 4 * 512, std::vector<std::uint8_t>{0, 22, 0, 23});
    Remount();
    // Slot 128 (block 22, at sector 4 byte 0) moves back into slot 127 in sector 3, slot 129 moves
    // to 128, and slot 129 is cleared.
    ASSERT_TRUE(Store().RemoveSlot(3, 127));
    EXPECT_EQ(Store().GetFirstBlockAddress(3, 126), 20 * S());
    EXPECT_EQ(Store().GetFirstBlockAddress(3, 127), 22 * S());
    EXPECT_EQ(Store().GetFirstBlockAddress(3, 128), 23 * S());
    EXPECT_EQ(Store().GetFirstBlockAddress(3, 129), 0u);
}

TEST_P(PictureFolder, NoMessagesAreCreatedInThePictureFolder) {
    MessageInfo info;
    info.length = 100;
    // Folder 3, the picture folder, refuses creation, and so does folder 4, while folder 2 still
    // accepts.
    EXPECT_FALSE(recorder_.CreateMessage(3, info));
    EXPECT_FALSE(recorder_.CreateMessage(4, info));
    EXPECT_TRUE(recorder_.CreateMessage(2, info));
}

TEST_P(MarkerSlots, LengthEndsWhereFourErasedBytesBegin) {
    struct Case {
        const char* name;
        std::uint32_t length;
        std::uint32_t erasedAt;  // data offset of 0xFF bytes put in the data
        std::uint32_t erasedRun;
        std::uint32_t expected;
    };
    const std::uint32_t s = S();
    // Data offset d lies at block offset d + 128 because the 128-byte header comes first, so s -
    // 128 is the first byte of the second block. A run there or later in the last block ends the
    // length; a run in the first of two blocks does not.
    const Case cases[] = {
        {"four in the only block", 1000, 600, 4, 600},
        {"three do not end it", 1000, 600, 3, 1000},
        {"four at the very end", 1000, 996, 4, 996},
        {"four at the start of the second block", s + 500, s - 128, 4, s - 128},
        {"four inside the second block", s + 500, s - 128 + 100, 4, s - 128 + 100},
        {"four in the first of two blocks do not count", s + 500, 100, 4, s + 500},
    };
    std::uint32_t slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = Pattern(c.length, slot);
        std::fill_n(data.begin() + c.erasedAt, c.erasedRun, 0xFF);
        ASSERT_EQ(AddMessage(recorder_, card_->Device(), 0, data), slot);
        const auto info = Store().GetMessageInfo(0, slot);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->length, c.expected);
        // Marker entries carry no date, so the stamp reads back empty.
        EXPECT_EQ(info->stamp, DateStamp{});
        ++slot;
    }
}

TEST_P(MarkerSlots, HeaderAtTheStartOfTheFirstBlock) {
    const std::uint32_t length = 2 * S();  // 128 + L bytes need three blocks
    MessageInfo info;
    info.type = 1;
    info.length = length;
    ASSERT_TRUE(recorder_.CreateMessage(0, info));
    // The header occupies the first 128 bytes of block 1, the first message block on a blank
    // marker card.
    const auto header = card_->Bytes(card_->At(1), 128);
    EXPECT_EQ(BE16(header, 0), 3);  // last block: blocks 1, 2, 3
    EXPECT_EQ(header[2], 1);
    // Bytes 3-4 hold the block count, here 3.
    EXPECT_EQ(BE16(header, 3), 3);
    // The duration in seconds is the length divided by the variant's byte rate, truncated.
    EXPECT_EQ(BE16(header, 5), length / (V().speechWav ? 1067 : 496));
    EXPECT_EQ(header[7], 0);  // (L + 127) mod S = 127: no full sector in the last block
    // Bytes 8 to 127 stay erased.
    EXPECT_TRUE(std::all_of(header.begin() + 8, header.end(), [](std::uint8_t b) { return b == 0xFF; }));
    // The directory entry holds the first block, 1.
    EXPECT_EQ(BE16(Dir(), 0), 1);
}

TEST_P(MarkerSlots, HeadersThatCannotDescribeAChainAreRefused) {
    struct Case {
        const char* name;
        std::uint32_t at;
        std::vector<std::uint8_t> bytes;
        bool found;
    };
    const auto n = static_cast<std::uint16_t>(V().blockCount);
    // Accepted ranges: a sector count up to 32, a block count from 1 to N, and a last block below
    // N.
    const std::vector<Case> cases = {
        {"sector count 32", 7, {32}, true},
        {"sector count 33", 7, {33}, false},
        {"no blocks", 3, BE16Bytes(0), false},
        {"N blocks", 3, BE16Bytes(n), true},
        {"more blocks than the card", 3, BE16Bytes(static_cast<std::uint16_t>(n + 1)), false},
        {"last block N - 1", 0, BE16Bytes(static_cast<std::uint16_t>(n - 1)), true},
        {"last block N", 0, BE16Bytes(n), false},
        {"last block 0xFFFF", 0, BE16Bytes(0xFFFF), false},
    };
    ASSERT_TRUE(AddMessage(recorder_, card_->Device(), 0, Pattern(100)));
    // Written back so the header is on the card. Each case then changes one field of it.
    ASSERT_TRUE(Store().WriteBack());
    const auto header = card_->Bytes(card_->At(1), 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The saved 8 bytes are put back first, so only the case's field differs from a valid
        // header.
        card_->Put(card_->At(1), header);
        card_->Put(card_->At(1, c.at), c.bytes);
        MessageInfo info;
        // The directory entry is never altered between cases, so the result follows from the
        // card's header alone.
        EXPECT_EQ(recorder_.GetMessageInfo(0, 0, info), c.found ? 1 : 0);
    }
}

}  // namespace
}  // namespace murmex::test
