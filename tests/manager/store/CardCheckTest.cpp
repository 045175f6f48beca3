// The card check and its repair on every variant: a card with four messages
// gets one kind of damage put straight into its image; the check must name
// exactly that damage, and the repair must fix what it says it can, leave
// the rest, and leave every message that read back before reading back the
// same.
#include <functional>
#include <map>
#include <set>

#include "CardCheck.h"
#include "CardRepair.h"
#include "ScratchCard.h"

namespace murmex::test {
namespace {

struct Stored {
    std::uint32_t folder;
    std::uint32_t slot;
    std::vector<std::uint8_t> data;
    std::vector<std::uint32_t> blocks;  // its chain
};

// A card with A:1 (three blocks), A:2, A:3 and B:1, written back.
class CheckedCard {
public:
    explicit CheckedCard(const VariantDescriptor& v) : card(v) {
        CRecorder recorder;
        EXPECT_TRUE(MountCard(recorder, card));
        const std::uint32_t s = v.blockSize;
        const std::pair<std::uint32_t, std::vector<std::uint8_t>> messages[] = {
            {0, Pattern(2 * s + 300, 1)}, {0, Pattern(700, 2)}, {0, Pattern(900, 3)}, {1, Pattern(500, 4)}};
        for (const auto& [folder, data] : messages) {
            const auto slot = AddMessage(recorder, card.Device(), folder, data);
            EXPECT_TRUE(slot.has_value());
            if (!slot) return;
            const CardLayout& layout = *recorder.Store().CurrentLayout();
            std::vector<std::uint32_t> blocks{recorder.Store().GetFirstBlockAddress(folder, *slot) / s};
            for (std::uint32_t c = layout.Link(blocks.back()); blocks.back() < c && c < v.blockCount;
                 c = layout.Link(blocks.back()))
                blocks.push_back(c);
            stored.push_back({folder, *slot, data, blocks});
        }
        EXPECT_TRUE(recorder.Store().WriteBack());
        systemBlock = recorder.Store().CurrentLayout()->SystemBlockNumber();
        linkBlock = recorder.Store().CurrentLayout()->LinkBlockNumber();
    }

    const VariantDescriptor& V() const { return card.Variant(); }
    std::uint16_t FreeBlock(std::uint32_t k = 0) const { return static_cast<std::uint16_t>(stored[3].blocks.back() + 3 + k); }
    std::uint16_t EndMark(std::uint16_t block) const { return V().IsDvr() ? block : 0xFDFD; }

    void PutLink(std::uint32_t block, std::uint16_t to) { card.Put(LinkAt(block), BE16Bytes(to)); }
    std::uint64_t LinkAt(std::uint32_t block) const {
        return V().IsDvr() ? card.At(linkBlock, 2 * block) : card.LinkEntryAt(block);
    }

    // Changes the directory through its own encoding rules.
    void EditDirectory(const std::function<void(SlotDirectory&)>& edit) {
        SlotDirectory directory(V());
        const auto bytes = card.Bytes(card.DirectoryAt(systemBlock), V().directoryBytes);
        std::copy(bytes.begin(), bytes.end(), directory.Image().begin());
        edit(directory);
        card.Put(card.DirectoryAt(systemBlock), directory.Image());
    }
    // A used entry of A:4 starting at `first` (its other fields as A:3's).
    void PutFourthSlot(std::uint16_t first) {
        EditDirectory([&](SlotDirectory& d) {
            SlotEntry e = d.Decode(0, 2);
            e.firstBlock = first;
            d.Encode(0, 3, e);
        });
    }

    CheckReport Check(CMessageStore& store) {
        card.Reconnect();
        ScriptedAnswer yes;
        return MountAndCheck(store, card.Device(), yes);
    }

    // Every message the card lists that reads back, by folder and slot.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> ReadableMessages() {
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> out;
        CRecorder recorder;
        if (!MountCard(recorder, card)) return out;
        for (std::uint32_t f = 0; f < recorder.GetFolderCount(); ++f)
            for (std::uint32_t slot = 0; slot < recorder.GetMessageCount(f); ++slot) {
                MessageInfo info;
                if (!recorder.GetMessageInfo(f, slot, info)) continue;
                if (auto data = ReadWhole(recorder, card.Device(), f, slot, info.length)) out[{f, slot}] = *data;
            }
        return out;
    }

    ScratchCard card;
    std::vector<Stored> stored;
    std::uint32_t systemBlock = 0;
    std::uint32_t linkBlock = 0;
};

using Contents = std::multiset<std::vector<std::uint8_t>>;

// The data of the messages, leaving out those in `dropped`.
Contents DataOf(const std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>>& messages,
                const std::set<std::pair<std::uint32_t, std::uint32_t>>& dropped = {}) {
    Contents out;
    for (const auto& [place, data] : messages)
        if (!dropped.count(place)) out.insert(data);
    return out;
}

std::set<FindingKind> Kinds(const CheckReport& report) {
    std::set<FindingKind> kinds;
    for (const Finding& f : report.findings) kinds.insert(f.kind);
    return kinds;
}

std::string Describe(const CheckReport& report) {
    std::string text;
    for (const Finding& f : report.findings) text += std::string("\n  ") + FindingKindName(f.kind) + ": " + f.text;
    return text.empty() ? " (none)" : text;
}

using K = FindingKind;

struct Damage {
    const char* name;
    std::function<bool(const VariantDescriptor&)> applies;
    std::function<void(CheckedCard&)> apply;
    std::set<FindingKind> found;  // exactly these kinds
    std::set<FindingKind> left;   // what the repair cannot fix
    std::set<std::uint32_t> hurt; // messages (index in `stored`) the damage itself spoils
    // Found (and left) on marker-format cards as well, which read a header
    // in a message's first block.
    std::set<FindingKind> markerAlso = {};
};

bool Always(const VariantDescriptor&) { return true; }

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"None", Always, [](CheckedCard&) {}, {}, {}, {}},
        {"FreeBlocksHoldData", Always,
         [](CheckedCard& c) {
             c.card.PutBlock(c.FreeBlock(0), Pattern(c.V().blockSize, 7));
             c.card.PutBlock(c.FreeBlock(1), Pattern(100, 8));
             c.card.PutBlock(c.FreeBlock(5), Pattern(100, 9));
         },
         {K::FreeNotErased}, {}, {}},
        {"LostChain", Always,
         [](CheckedCard& c) {
             c.card.PutBlock(c.FreeBlock(0), Pattern(300, 7));
             c.PutLink(c.FreeBlock(0), c.FreeBlock(1));
             c.PutLink(c.FreeBlock(1), c.EndMark(c.FreeBlock(1)));
         },
         {K::LostChain}, {}, {}},
        {"SlotOnFreeBlock", Always, [](CheckedCard& c) { c.PutFourthSlot(c.FreeBlock(2)); }, {K::SlotOnFreeBlock}, {}, {}},
        {"SlotOutsideTheMessageBlocks", Always,
         [](CheckedCard& c) { c.PutFourthSlot(static_cast<std::uint16_t>(c.V().blockCount + 5)); },
         {K::SlotOutsideCard}, {}, {}},
        {"SlotInsideAnotherChain", Always,
         [](CheckedCard& c) {
             c.PutFourthSlot(static_cast<std::uint16_t>(c.stored[0].blocks[1]));
             c.EditDirectory([&](SlotDirectory& d) {
                 SlotEntry e = d.Decode(0, 3);
                 e.lastBlock = static_cast<std::uint16_t>(c.stored[0].blocks[2]);
                 d.Encode(0, 3, e);
             });
         },
         // The marker format reads a header where the other message's data is.
         {K::CrossLinked}, {K::CrossLinked}, {}, {K::LengthMismatch}},
        {"ChainLinksBack", Always,
         [](CheckedCard& c) { c.PutLink(c.stored[0].blocks[2], static_cast<std::uint16_t>(c.stored[0].blocks[0])); },
         {K::BadLink}, {K::BadLink}, {0}},
        {"ChainLeavesTheCard", Always,
         [](CheckedCard& c) { c.PutLink(c.stored[0].blocks[0], 0x7FF0); },
         // Its two later blocks are left linked to nothing; the repair frees them.
         {K::BadLink, K::LostChain}, {K::BadLink}, {0}},
        {"ChainRunsIntoAFreeBlock", Always,
         [](CheckedCard& c) { c.PutLink(c.stored[0].blocks[2], 0xFFFF); },
         {K::BadLink}, {K::BadLink}, {0}},
        {"EveryBlockOfAMessageErased", Always, [](CheckedCard& c) { c.card.EraseRaw(c.stored[1].blocks[0]); },
         {K::MessageErased}, {}, {1}},
        {"ErasedMessageSharingTheLastBlockOfAnother", Always,
         [](CheckedCard& c) {
             c.PutFourthSlot(static_cast<std::uint16_t>(c.stored[0].blocks[2]));
             c.card.EraseRaw(c.stored[0].blocks[2]);
         },
         // Removing the erased one must leave the shared block to the other.
         {K::CrossLinked, K::MessageErased, K::MessagePartlyErased}, {K::MessagePartlyErased}, {0}},
        {"SomeBlocksOfAMessageErased", Always, [](CheckedCard& c) { c.card.EraseRaw(c.stored[0].blocks[1]); },
         {K::MessagePartlyErased}, {K::MessagePartlyErased}, {0}},
        {"LengthFieldsDisagree", Always,
         [](CheckedCard& c) {
             if (c.V().IsDvr()) {
                 c.EditDirectory([&](SlotDirectory& d) {
                     SlotEntry e = d.Decode(0, 0);
                     e.lastBlock = static_cast<std::uint16_t>(e.lastBlock + 1);  // generation 0
                     e.lastSectorBytes = 600;                                    // the others
                     d.Encode(0, 0, e);
                 });
             } else {
                 c.card.Put(c.card.At(c.stored[0].blocks[0], 3), BE16Bytes(2));  // the header's block count
             }
         },
         {K::LengthMismatch}, {K::LengthMismatch}, {0}},
        {"EmptySlotBeforeUsedOnes", Always, [](CheckedCard& c) { c.EditDirectory([](SlotDirectory& d) { d.Clear(0, 1); }); },
         // A:2's blocks are lost, A:3 is out of the listing's reach.
         {K::HiddenSlot, K::LostChain}, {K::HiddenSlot}, {1, 2}},
        {"EntryAfterTheLastSlotUsed", Always,
         [](CheckedCard& c) {
             c.EditDirectory([&](SlotDirectory& d) {
                 SlotEntry e = d.Decode(0, 2);
                 e.firstBlock = static_cast<std::uint16_t>(c.stored[3].blocks[0]);
                 d.Encode(0, d.SlotCount(0), e);
             });
         },
         {K::SpareEntryUsed}, {}, {}},
        {"SpareCopiesLeftBehind", [](const VariantDescriptor& v) { return v.writeBack == WriteBackScheme::Alternating; },
         [](CheckedCard& c) {
             c.card.PutBlock(c.systemBlock ^ 1, c.card.Block(c.systemBlock));
             c.card.PutBlock(c.linkBlock ^ 1, Pattern(64, 5));
         },
         {K::SpareCopy}, {}, {}},
        {"SystemAreaErased", Always,
         [](CheckedCard& c) {
             c.card.EraseRaw(c.V().IsDvr() ? c.linkBlock : 0);
         },
         {K::SystemAreaLost}, {K::SystemAreaLost}, {0, 1, 2, 3}},
    };
    return damages;
}

class CardCheckAndRepair : public ::testing::TestWithParam<VariantDescriptor> {};

TEST_P(CardCheckAndRepair, NamesEachDamageAndRepairsWithoutTouchingIntactMessages) {
    for (const Damage& damage : Damages()) {
        if (!damage.applies(GetParam())) continue;
        SCOPED_TRACE(damage.name);
        CheckedCard c(GetParam());
        ASSERT_EQ(c.stored.size(), 4u);
        const auto before = c.ReadableMessages();
        damage.apply(c);
        std::set<FindingKind> found = damage.found, left = damage.left;
        if (!GetParam().IsDvr()) {
            found.insert(damage.markerAlso.begin(), damage.markerAlso.end());
            left.insert(damage.markerAlso.begin(), damage.markerAlso.end());
        }

        CMessageStore store;
        const CheckReport report = c.Check(store);
        EXPECT_EQ(Kinds(report), found) << Describe(report);
        EXPECT_EQ(report.mounted, !found.count(K::SystemAreaLost));

        // What reads back now must read back the same after the repair,
        // but for the messages the repair removes as unreadable (whose
        // blocks, erased, read back as 0xFF); and every message the damage
        // did not touch must be among it.
        const auto readable = c.ReadableMessages();
        const Contents intact = DataOf(readable);
        for (std::uint32_t i = 0; i < c.stored.size(); ++i) {
            if (damage.hurt.count(i)) continue;
            EXPECT_TRUE(intact.count(c.stored[i].data)) << "message " << i << " was spoilt";
        }
        std::set<std::pair<std::uint32_t, std::uint32_t>> removed;
        for (const Finding& f : report.findings)
            if (f.slot && (f.repair == RepairAction::RemoveSlot || f.repair == RepairAction::RemoveMessage))
                removed.insert({f.slot->folder, f.slot->slot});
        // A:3, which one damage hides from the listing, keeps its blocks.
        std::map<std::uint32_t, std::vector<std::uint8_t>> thirdBlocks;
        for (std::uint32_t b : c.stored[2].blocks) thirdBlocks[b] = c.card.Block(b);

        const RepairOutcome outcome = RepairCard(store, c.card.Device(), report);
        EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front();
        EXPECT_EQ(outcome.repaired, report.Repairable());
        CMessageStore again;
        const CheckReport after = c.Check(again);
        EXPECT_EQ(Kinds(after), left) << Describe(after);
        EXPECT_EQ(DataOf(c.ReadableMessages()), DataOf(readable, removed));
        for (const auto& [block, bytes] : thirdBlocks) EXPECT_EQ(c.card.Block(block), bytes) << "block " << block;
        if (found.empty()) {
            EXPECT_EQ(readable, before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, CardCheckAndRepair, ::testing::ValuesIn(AllVariants()), VariantName);

// What a finding says, in words and blocks, for one variant of each format.
TEST(CardCheck, FindingsNameTheirBlocksAndSlots) {
    for (const std::uint32_t code : {0xFF000021u, 0xFF000004u}) {
        SCOPED_TRACE(VariantCodeText(code));
        CheckedCard c(*FindVariant(code));
        ASSERT_EQ(c.stored.size(), 4u);
        const std::uint16_t free = c.FreeBlock(0);
        for (std::uint32_t k = 0; k < 3; ++k) c.card.PutBlock(free + k, Pattern(64, 7));
        c.card.PutBlock(free + 4, Pattern(64, 7));
        c.card.EraseRaw(c.stored[1].blocks[0]);
        CMessageStore store;
        const CheckReport report = c.Check(store);
        ASSERT_EQ(report.findings.size(), 3u) << Describe(report);
        EXPECT_EQ(report.messages, 4u);

        const Finding& erased = report.findings[0];
        EXPECT_EQ(erased.kind, K::MessageErased);
        ASSERT_TRUE(erased.slot.has_value());
        EXPECT_EQ(erased.slot->folder, 0u);
        EXPECT_EQ(erased.slot->slot, 1u);
        EXPECT_EQ(erased.blocks, c.stored[1].blocks);
        EXPECT_NE(erased.text.find("A:2 (" + erased.slot->fileName + ")"), std::string::npos) << erased.text;
        EXPECT_EQ(erased.repair, RepairAction::RemoveMessage);

        const std::string run = std::to_string(free) + "-" + std::to_string(free + 2);
        EXPECT_EQ(report.findings[1].blocks, (std::vector<std::uint32_t>{free, free + 1u, free + 2u}));
        EXPECT_EQ(report.findings[1].text, "free blocks " + run + " hold data (not erased)");
        EXPECT_EQ(report.findings[2].text, "free block " + std::to_string(free + 4) + " holds data (not erased)");
        EXPECT_EQ(report.Repairable(), 3u);
    }
}

TEST(CardCheck, BlockRunsText) {
    const std::pair<std::vector<std::uint32_t>, const char*> cases[] = {
        {{}, ""}, {{7}, "7"}, {{7, 8}, "7-8"}, {{7, 9, 10, 11, 20}, "7, 9-11, 20"}};
    for (const auto& [blocks, text] : cases) EXPECT_EQ(BlockRunsText(blocks), text);
}

// A card that is not a card at all, or whose system area is gone, is
// described without a mount, and the repair writes nothing.
TEST(CardCheck, CardThatDoesNotMountIsDescribedAndLeftAlone) {
    const std::pair<std::uint8_t, const char*> fills[] = {{0xFF, "erased"}, {0x55, "no format marker or model code"}};
    for (const auto& [fill, words] : fills) {
        ScratchCard card(*FindVariant(0xFF000012));
        card.Fill(0, card.Variant().ImageBytes(), fill);
        const auto image = card.Bytes(0, card.Variant().ImageBytes());
        CMessageStore store;
        ScriptedAnswer yes;
        const CheckReport report = MountAndCheck(store, card.Device(), yes);
        ASSERT_EQ(report.findings.size(), 1u);
        EXPECT_EQ(report.findings[0].kind, K::SystemAreaLost);
        EXPECT_NE(report.findings[0].text.find(words), std::string::npos) << report.findings[0].text;
        EXPECT_EQ(RepairCard(store, card.Device(), report).repaired, 0u);
        EXPECT_EQ(card.Bytes(0, card.Variant().ImageBytes()), image);
    }
}

}  // namespace
}  // namespace murmex::test
