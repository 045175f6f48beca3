// The program that keeps the cache cut off at every write it makes to the
// cache files (the process ends there, as a kill or a power cut ends it):
// after the next opening, no page is trusted whose cached copy is not the
// recorder's. The cut is made by ending a child process at its Nth pwrite.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <memory>

#include "RecorderFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define MURMEX_CUT_BY_PWRITE 0  // the sanitizer owns pwrite
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MURMEX_CUT_BY_PWRITE 0
#endif
#endif
#ifndef MURMEX_CUT_BY_PWRITE
#define MURMEX_CUT_BY_PWRITE 1
#endif

namespace {

std::atomic<long> writesLeft{-1};  // -1: never cut
std::atomic<long> writesMade{0};

}  // namespace

#if MURMEX_CUT_BY_PWRITE
// Every pwrite of the process (the library's cache files are written with
// it) counts; the one the budget does not cover ends the process first.
extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* data, size_t n, off_t at) {
    using Real = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "pwrite"));
    if (writesLeft.load() == 0) ::_exit(0);
    if (writesLeft.load() > 0) --writesLeft;
    ++writesMade;
    return real(fd, data, n, at);
}
#endif

namespace murmex::test {
namespace {

constexpr std::uint32_t kWatchedBlocks = 8;

class ProcessCutTest : public RecorderFixture {
protected:
    // Opens the cache on a recorder that changed behind it, then makes,
    // sends and deletes messages, saving the bits as it leaves.
    void Job() {
        Plug();
        if (init_VR(image_.c_str(), check_.c_str()) == 0) {
            auto message = std::make_unique<VrMessage>();
            const auto data = Pattern(20000, 4);
            if (Open_VR_New_Message(1, message.get(), data.data(), data.size()) == 0) {
                for (std::uint32_t i = 0; i < message->count; ++i) Erase_Block(message->blocks[i] * kBlock);
                Write_Page(message->blocks[0] * kBlock);
            }
            Delete_VR_Message(0, 0, message.get());
            Write_ChkPage(0, 1024);
        }
        close_VR();
    }
    // Runs the job in a child process cut at its Nth write.
    void JobCutAt(long writes) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writesLeft = writes;
            Job();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
    }
    std::vector<std::uint32_t> TrustedStalePages() const {
        const auto check = CheckFile();
        const auto cached = Cached(0, kWatchedBlocks * kBlock);
        const auto recorder = OnRecorder(0, kWatchedBlocks * kBlock);
        std::vector<std::uint32_t> stale;
        for (std::uint32_t a = 0; a < kWatchedBlocks * kBlock; a += kPage)
            if ((check[a >> 12] & (0x80 >> ((a >> 9) & 7))) &&
                !std::equal(cached.begin() + a, cached.begin() + a + kPage, recorder.begin() + a))
                stale.push_back(a);
        return stale;
    }
};

TEST_F(ProcessCutTest, NoCutLeavesAStalePageTrustedAfterTheNextOpening) {
    if (!MURMEX_CUT_BY_PWRITE) GTEST_SKIP() << "pwrite belongs to the sanitizer in this build";
    // A cache in step with a recorder holding one message at block 5, read whole.
    PutRecorderMessage(0, 0, 5, 3);
    OpenFresh();
    std::array<std::uint8_t, kPage> page{};
    for (std::uint32_t p = 0; p < 32; ++p) ASSERT_TRUE(vex_page_ok(Read_Page(page.data(), 5 * kBlock + p * kPage)));
    ASSERT_EQ(Write_ChkPage(0, 1024), 0u);
    close_VR();
    // Then the recorder records over it: block 5 now starts a longer message.
    EditRecorderBlockZero([](std::span<std::uint8_t> zero) {
        SetLink(zero, 5, 6);
        SetLink(zero, 6, marker::kChainEnd);
    });
    recorder_.Put(5 * kBlock, Pattern(2 * kBlock, 8));
    const auto recorder = OnRecorder(0, kWatchedBlocks * kBlock);
    const auto cache = Cached(0, kWatchedBlocks * kBlock);
    const auto bits = CheckFile();

    writesMade = 0;
    Job();
    const long writes = writesMade;
    ASSERT_GT(writes, 20);
    for (long cut = 0; cut < writes; ++cut) {
        SCOPED_TRACE("cut before write " + std::to_string(cut));
        recorder_.Put(0, recorder);
        WriteFileBytes(image_, 0, cache);
        WriteFileBytes(check_, 0, bits);
        JobCutAt(cut);
        Plug();
        ASSERT_EQ(init_VR(image_.c_str(), check_.c_str()), 0u);
        close_VR();
        ASSERT_EQ(TrustedStalePages(), std::vector<std::uint32_t>{});
    }
}

}  // namespace
}  // namespace murmex::test
