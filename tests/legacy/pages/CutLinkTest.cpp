// A link cut at every request of a job: whatever the job got done, the
// check file never trusts a page whose cached copy is not the recorder's,
// neither when the job ends nor after the next opening of the cache.
#include <algorithm>
#include <array>
#include <memory>

#include "RecorderFixture.h"

namespace murmex::test {
namespace {

// The job only ever touches the first blocks; the rest stays erased everywhere.
constexpr std::uint32_t kWatchedBlocks = 6;

class CutLinkTest : public RecorderFixture {
protected:
    // Erases the recorder's message and deletes it, creates one in its
    // place, erases and sends what changed, then reads the new message
    // back; stops at the first failure, as a caller would, and saves the
    // bits as it leaves.
    void RunJob() {
        if (init_VR(image_.c_str(), check_.c_str()) == 0) {
            ReplaceAndSend() && GetMessage(1);
            Write_ChkPage(0, 1024);
        }
        close_VR();
    }

    bool ReplaceAndSend() {
        const auto data = Pattern(20000, 9);
        auto message = std::make_unique<VrMessage>();
        if (Open_VR_Message(0, 0, message.get()) != 0) return false;
        for (std::uint32_t i = 0; i < message->count; ++i)
            if (!vex_page_ok(Erase_Block(message->blocks[i] * kBlock))) return false;
        if (Delete_VR_Message(0, 0, message.get()) != 0) return false;
        if (Open_VR_New_Message(1, message.get(), data.data(), data.size()) != 0) return false;
        std::vector<std::uint32_t> blocks{0};
        blocks.insert(blocks.end(), message->blocks, message->blocks + message->count);
        for (const std::uint32_t block : blocks) {
            if (!vex_page_ok(Erase_Block(block * kBlock))) return false;
            for (std::uint32_t p = 0; p < 32; ++p)
                if (!vex_page_ok(Write_Page(block * kBlock + p * kPage))) return false;
        }
        return true;
    }

    bool GetMessage(std::uint32_t folder) {
        auto message = std::make_unique<VrMessage>();
        if (Get_VR_Message_Info(folder, 0) == VEX_PAGE_SERVED || Open_VR_Message(folder, 0, message.get()) != 0) return false;
        std::array<std::uint8_t, kPage> page{};
        for (std::uint32_t i = 0; i < message->count; ++i)
            for (std::uint32_t p = 0; p < 32; ++p)
                if (!vex_page_ok(Read_Page(page.data(), message->blocks[i] * kBlock + p * kPage))) return false;
        return true;
    }

    // Pages the check file trusts that the cache does not hold as the recorder does.
    std::vector<std::uint32_t> TrustedStalePages() const {
        const auto check = CheckFile();
        const auto cached = Cached(0, kWatchedBlocks * kBlock);
        const auto recorder = OnRecorder(0, kWatchedBlocks * kBlock);
        std::vector<std::uint32_t> stale;
        for (std::uint32_t a = 0; a < kWatchedBlocks * kBlock; a += kPage) {
            const bool trusted = check[a >> 12] & (0x80 >> ((a >> 9) & 7));
            if (trusted && !std::equal(cached.begin() + a, cached.begin() + a + kPage, recorder.begin() + a))
                stale.push_back(a);
        }
        return stale;
    }

    struct Snapshot {
        std::vector<std::uint8_t> recorder, cache, check;
    };
    Snapshot Take() const { return {OnRecorder(0, kWatchedBlocks * kBlock), Cached(0, kWatchedBlocks * kBlock), CheckFile()}; }
    void Restore(const Snapshot& s) {
        recorder_.Put(0, s.recorder);
        WriteFileBytes(image_, 0, s.cache);
        WriteFileBytes(check_, 0, s.check);
    }

    // The reply bytes the recorder sends before each request of a run's log
    // is answered, and a point inside each page's data.
    static std::vector<std::uint64_t> CutPoints(const std::vector<std::string>& requests) {
        std::vector<std::uint64_t> points;
        std::uint64_t sent = 0;
        for (const std::string& r : requests) {
            if (r[0] != 'X') points.push_back(sent);  // the ping is the finder's, not the job's
            if (r[0] == 'R') points.push_back(sent + 2 + 300);
            sent += r[0] == 'R' ? 2 + 513 : 2;
        }
        return points;
    }
};

TEST_F(CutLinkTest, NoCutLeavesAStalePageTrusted) {
    // A cache in step with a recorder that holds one message, read whole.
    PutRecorderMessage(0, 0, 2, 5);
    OpenFresh();
    ASSERT_TRUE(GetMessage(0));
    Write_ChkPage(0, 1024);
    close_VR();
    ASSERT_EQ(TrustedStalePages(), std::vector<std::uint32_t>{});
    const Snapshot before = Take();

    Plug();
    RunJob();
    ASSERT_TRUE(TrustedStalePages().empty());
    const auto points = CutPoints(Requests());
    ASSERT_GT(points.size(), 100u);

    for (const std::uint64_t cut : points) {
        SCOPED_TRACE("cut at reply byte " + std::to_string(cut));
        Restore(before);
        Plug(",stall=" + std::to_string(cut));
        RunJob();
        EXPECT_EQ(TrustedStalePages(), std::vector<std::uint32_t>{});
        Plug();
        ASSERT_EQ(init_VR(image_.c_str(), check_.c_str()), 0u);
        close_VR();
        EXPECT_EQ(TrustedStalePages(), std::vector<std::uint32_t>{});
    }
}

}  // namespace
}  // namespace murmex::test
