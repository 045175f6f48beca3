/*
 * Keeps one page cache and one message store for the whole process, each made on first use as a
 * function-local static, with the store holding a reference to the cache. OpenRecorder binds the
 * USB bridge when the link is in mode 'U', opens the cache files, then fetches block 0.
 * CloseRecorder closes the cache before the link. CopyCardImageIntoCache needs an open cache and
 * reloads block 0 after copying.
 */
#include "RecorderSession.h"

#include <fcntl.h>

#include <algorithm>

#include "BlockZeroRefresh.h"
#include "PageResults.h"
#include "RecorderLink.h"

namespace murmex::legacy {
namespace {

constexpr std::uint32_t kUsbFailure = 4096;
// The copy stops after this many pages, however long the card file is.
constexpr std::uint64_t kMaxCopiedPages = 32768;

}  // namespace

PageCache& RecorderCache() {
    static PageCache cache;
    return cache;
}

RecorderMessages& RecorderMessageStore() {
    // The cache finishes construction first, so at exit it is destroyed after the store that
    // refers to it.
    static RecorderMessages messages(RecorderCache());
    return messages;
}

std::uint32_t OpenRecorder(const std::string& imagePath, const std::string& checkPath) {
    // Over USB the card bridge is bound afresh (binding it again is harmless).
    if (LinkMode() == 'U' && !LinkSelectUsb()) return kUsbFailure;
    PageCache& cache = RecorderCache();
    if (!cache.Open(imagePath, checkPath)) return kCacheFileFailure;
    return RefreshBlockZero(cache);
}

void CloseRecorder() {
    RecorderCache().Close();
    LinkClose();
}

std::uint32_t CopyCardImageIntoCache(const std::string& cardImagePath) {
    PageCache& cache = RecorderCache();
    const ImageFile card(cardImagePath, O_RDONLY);
    if (!cache.IsOpen() || !card) return kCacheFileFailure;
    // Integer division drops a partial last page: a card file of 1000 pages and 100 bytes copies
    // 1000 pages.
    const std::uint64_t pages = std::min<std::uint64_t>({card.Size() / kPageBytes, kMaxCopiedPages, kImageBytes / kPageBytes});
    Page page;
    for (std::uint64_t i = 0; i < pages; ++i)
        if (!card.ReadAt(i * kPageBytes, page) || !cache.Image()->WriteAt(i * kPageBytes, page)) return kCacheFileFailure;
    return cache.ReloadBlockZero() ? 0 : kCacheFileFailure;
}

}  // namespace murmex::legacy
