// The page cache and message exports.
#include <algorithm>
#include <span>

#include "PageCache.h"
#include "PageResults.h"
#include "RecorderLink.h"
#include "RecorderSession.h"
#include "SpeechWavFormat.h"
#include "vexdll.h"

using namespace murmex::legacy;

namespace {

// The answer of a bitmap call given an address the bitmap does not cover
// (no byte has this value).
constexpr std::uint32_t kNoBitmapByte = 0xFFFFFFFF;

// Views the caller's pointer as exactly one page, so the caller must supply kPageBytes bytes.
std::span<std::uint8_t, kPageBytes> PageOf(std::uint8_t* page) { return std::span<std::uint8_t, kPageBytes>(page, kPageBytes); }

}  // namespace

extern "C" uint32_t ram_file_make(const char* imagePath, const char* checkPath) {
    // Null paths fail with the cache's file-failure code before any file is touched.
    if (!imagePath || !checkPath) return kCacheFileFailure;
    return PageCache::MakeFiles(imagePath, checkPath) ? 0 : kCacheFileFailure;
}

extern "C" uint32_t init_VR(const char* imagePath, const char* checkPath) {
    if (!imagePath || !checkPath) return kCacheFileFailure;
    return OpenRecorder(imagePath, checkPath);
}

extern "C" uint32_t close_VR(void) {
    CloseRecorder();
    return 0;
}

extern "C" uint32_t Read_Page(uint8_t* page, uint32_t address) {
    // With no page, the address itself is returned.
    return page ? RecorderCache().ReadPage(address, PageOf(page)) : address;
}

extern "C" uint32_t Comp_Page(uint8_t* page, uint32_t address) {
    return page ? RecorderCache().CompPage(address, PageOf(page)) : address;
}

// Write_Page and Erase_Block take only an address and return the cache's answer unchanged.
extern "C" uint32_t Write_Page(uint32_t address) { return RecorderCache().WritePage(address); }

extern "C" uint32_t Erase_Block(uint32_t address) { return RecorderCache().EraseBlock(address); }

extern "C" uint32_t Get_ChkPage(uint32_t address) {
    // Coverage is checked first, so Byte is only ever called on a covered address.
    return SyncBitmap::Covers(address) ? RecorderCache().Bits().Byte(address) : kNoBitmapByte;
}

extern "C" uint32_t Set_ChkPage(uint32_t address, uint32_t value) {
    if (!SyncBitmap::Covers(address)) return kNoBitmapByte;
    SyncBitmap& bits = RecorderCache().Bits();
    // The old byte is read before the write so it can be returned, and value is cut to its low 8
    // bits, so 0x1FF stores 0xFF.
    const std::uint8_t previous = bits.Byte(address);
    bits.SetByte(address, static_cast<std::uint8_t>(value));
    return previous;
}

extern "C" uint32_t Read_ChkPage(uint32_t block, uint32_t count) {
    // A failed load or save gives the file-failure code, and success gives 0.
    return RecorderCache().LoadBits(block, count) ? 0 : kCacheFileFailure;
}

extern "C" uint32_t Write_ChkPage(uint32_t block, uint32_t count) {
    return RecorderCache().SaveBits(block, count) ? 0 : kCacheFileFailure;
}

extern "C" uint32_t ChkSumMake(const void* data, uint32_t length) {
    // A null pointer sums to 0 whatever the length.
    if (!data) return 0;
    return ByteSum(std::span(static_cast<const std::uint8_t*>(data), length));
}

extern "C" uint32_t Get_VR_Messages(uint32_t folder) { return RecorderMessageStore().Count(folder); }

// The argument is ignored: the used size is the store's total.
extern "C" uint32_t Get_VR_USize(uint32_t) { return RecorderMessageStore().UsedBytes(); }

extern "C" uint32_t Get_VR_Message_Info(uint32_t folder, uint32_t slot) {
    return RecorderMessageStore().Info(folder, slot);
}

extern "C" uint32_t Open_VR_Message(uint32_t folder, uint32_t slot, VrMessage* message) {
    // A null message record gives kPageServed without touching the store.
    return message ? RecorderMessageStore().Open(folder, slot, *message) : kPageServed;
}

extern "C" uint32_t Open_VR_New_Message(uint32_t folder, VrMessage* message, const void* data, uint32_t length) {
    // A null record, or null data with a nonzero length, gives kPageChanged; null data with length
    // 0 becomes an empty span.
    if (!message || (!data && length > 0)) return kPageChanged;
    const auto bytes = std::span(static_cast<const std::uint8_t*>(data), data ? length : 0);
    return RecorderMessageStore().Create(folder, *message, bytes);
}

extern "C" uint32_t Delete_VR_Message(uint32_t folder, uint32_t slot, VrMessage* message) {
    return message ? RecorderMessageStore().Delete(folder, slot, *message) : kPageServed;
}

extern "C" uint32_t Get_Header(void* format) {
    const auto record = murmex::SpeechWavFormat();
    // The fixed record is copied whole, so the caller's buffer must hold its full size.
    if (format) std::copy(record.begin(), record.end(), static_cast<std::uint8_t*>(format));
    return 0;
}

extern "C" uint32_t FILE_testUSB(const char* cardImagePath) {
    // A null path gives the file-failure code without touching the cache.
    return cardImagePath ? CopyCardImageIntoCache(cardImagePath) : kCacheFileFailure;
}
