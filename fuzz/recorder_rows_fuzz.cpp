// Fuzzes the recorder list over any card: mount, the rows of all folders and
// of each folder, the sort keys of every column in both directions, and the
// continuation ("*") selection rule.
//
// Input: a card image input (FuzzSupport.h); control bits 3-7 also seed
// which rows start selected.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "CCardDevice.h"
#include "CRecorder.h"
#include "ContinuationSelection.h"
#include "FuzzCards.h"
#include "FuzzSupport.h"
#include "ListColumns.h"
#include "RecorderRows.h"
#include "SortKeys.h"
#include "VariantDetector.h"
#include "VariantTable.h"

namespace murmex {
namespace {

using fuzz::SeedFailed;

using fuzz::Broken;

// A row's head, when set, must be a smaller item in the same folder, so a continuation never
// points at itself or forward; icons must lie between kVoiceIcon and kDataIcon inclusive.
void CheckRows(const std::vector<views::RecorderRow>& rows) {
    for (const views::RecorderRow& row : rows) {
        if (row.head && (ItemFolder(*row.head) != ItemFolder(row.item) || *row.head >= row.item))
            Broken("a head that is not an earlier message of the same folder");
        if (row.icon < views::kVoiceIcon || row.icon > views::kDataIcon) Broken("icon index");
    }
}

// For every column, builds one key per row and sorts the keys both ways. The order must use each
// index once, and no neighbouring pair may compare the wrong way round. Equal keys give cmp 0 and
// pass in either direction.
void CheckSorting(const std::vector<views::RecorderRow>& rows) {
    for (std::size_t c = 0; c < views::kRecorderColumns.size(); ++c) {
        const views::SortType type = views::kRecorderColumns[c].sort;
        std::vector<std::string> keys;
        for (const views::RecorderRow& row : rows)
            keys.push_back(views::SortKey(row.item, static_cast<int>(c), row.Column(static_cast<int>(c))));
        for (bool ascending : {true, false}) {
            const std::vector<std::size_t> order = views::SortedOrder(keys, type, ascending);
            // Marks indices already met, so a repeated or missing index is caught.
            std::vector<bool> seen(keys.size());
            for (std::size_t i : order) {
                if (i >= keys.size() || seen[i]) Broken("sorted order is not a permutation");
                seen[i] = true;
            }
            for (std::size_t i = 1; i < order.size(); ++i) {
                const int cmp = views::CompareKeys(type, keys[order[i - 1]], keys[order[i]]);
                if (ascending ? cmp > 0 : cmp < 0) Broken("neighbours out of order");
            }
        }
    }
}

// Starts from a fixed pattern: row i is selected when (i*7+seed)%5 is 0. With seed 0 that is rows
// 0, 5, 10 and so on; with seed 3 it is rows 1, 6, 11.
void CheckSelection(const std::vector<views::RecorderRow>& rows, unsigned seed) {
    std::vector<bool> selected(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) selected[i] = ((i * 7 + seed) % 5) == 0;
    const std::vector<bool> before = selected;
    // The checks below read selected after the call, so the continuation rule is judged on the
    // updated selection. The returned rows must not include any row that was already selected.
    const std::vector<std::size_t> added = views::SelectContinuations(rows, selected);
    std::unordered_map<std::uint32_t, std::size_t> rowOf;
    // Maps each item to its row; on a duplicate item, emplace keeps the first row.
    for (std::size_t i = 0; i < rows.size(); ++i) rowOf.emplace(rows[i].item, i);
    for (std::size_t i : added)
        if (before[i]) Broken("a selected row was added again");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].head) continue;
        // A head missing from these rows, for example in another folder's list, is skipped.
        const auto head = rowOf.find(*rows[i].head);
        if (head != rowOf.end() && selected[head->second] && !selected[i]) Broken("a continuation left behind");
    }
}

// Seeds: freshly formatted cards with heads and continuations in two
// folders, as far as their last written block.
void WriteSeeds(const std::string& folder) {
    // One scratch path is reused and remounted for each variant.
    const std::string& path = fuzz::ScratchFile(".seed.tmf");
    for (std::uint32_t code : {0xFF000021u, 0xFF000024u, 0xFF000003u}) {
        const VariantDescriptor& v = *FindVariant(code);
        CCardDevice device;
        CRecorder recorder;
        fuzz::MountBlankCard(v, path, device, recorder);
        std::uint32_t lastBlock = 0;
        const std::pair<std::uint32_t, std::uint8_t> messages[] = {{0, 0}, {0, 2}, {0, 3}, {0, 1}, {1, 2}, {1, 0x80}};
        // Each pair gives a folder and a message type; folder 1 also gets type 0x80.
        for (const auto& [f, type] : messages) {
            // Continuations (types 2 and 3) exist on generation 2 cards only.
            const bool continuation = type == 2 || type == 3;
            if (continuation && v.encoding != DirectoryEncoding::Generation2) continue;
            MessageInfo info;
            info.type = type;
            info.length = 600;
            info.stamp = {24, 5, 6, 7, 8, 9};
            const MessageCursor cursor =
                fuzz::PutMessage(v, recorder, device, f, info, std::vector<std::uint8_t>(info.length, 0x21));
            // Keeps the highest first block written, so the seed can stop there.
            lastBlock = std::max(lastBlock, cursor.firstAddress / v.blockSize);
        }
        if (!recorder.Store().WriteBack()) SeedFailed(v, "writing back");
        // The seed covers blocks 0 to lastBlock: with lastBlock 3 it holds 4 * blockSize bytes.
        const auto seed = fuzz::CardSeed(path, v.cardMegabytes, std::size_t{lastBlock + 1} * v.blockSize);
        if (seed.empty()) SeedFailed(v, "reading");
        fuzz::WriteSeed(folder, VariantCodeText(v.code), seed);
    }
}

}  // namespace
}  // namespace murmex

extern "C" int LLVMFuzzerInitialize(int*, char***) { return murmex::fuzz::WriteSeedsWhenAsked(murmex::WriteSeeds); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace murmex;
    // Inputs that do not form a card image are dropped.
    const auto card = fuzz::CardImageFromInput(data, size);
    if (!card) return 0;
    // Bits 3-7 of the control byte give a selection seed from 0 to 31.
    const unsigned seed = data[0] >> 3u;

    CCardDevice device;
    device.SetCardImageMode(true);
    if (!device.ConnectImage(card->path)) return 0;
    CRecorder recorder;
    PresetTwoModeAnswer answer(card->twoModes);
    // A card that fails to connect or mount is dropped, not treated as broken.
    if (!recorder.Store().Mount(device, answer)) return 0;

    // nullopt lists every folder together; the per-folder lists are checked against it below.
    const views::RecorderRows all = views::ListRecorderRows(recorder, std::nullopt);
    CheckRows(all.rows);
    CheckSorting(all.rows);
    CheckSelection(all.rows, seed);
    std::size_t perFolder = 0;
    for (std::uint32_t f = 0; f < recorder.GetFolderCount(); ++f) {
        const views::RecorderRows one = views::ListRecorderRows(recorder, f);
        CheckRows(one.rows);
        CheckSelection(one.rows, seed);
        // Unreadable entries count as well, so each message must be either a row or unreadable in
        // both views.
        perFolder += one.rows.size() + one.unreadable.size();
    }
    if (perFolder != all.rows.size() + all.unreadable.size()) Broken("folders do not add up to the whole list");
    (void)views::StatusLine(recorder);
    return 0;
}
