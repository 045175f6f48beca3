// Call sequences on the virtual output device with the clock stepped by
// hand. The format is 1000 Hz 16-bit mono, so a frame is a millisecond.
//
// A script is a list of steps separated by ';':
//   w A 100      write buffer A of 100 frames (made and prepared on first use)
//   u A          unprepare A
//   s 50         step the clock 50 ms (returns once the device caught up)
//   d AB         the buffers reported done so far, in order ('-': none)
//   p / r / x    pause / restart / reset
//   c            close
//   pos 40       position in samples (and in milliseconds, the same here);
//                'pos =6' when asking for it fails
//   vol 32768    set the volume
//   f A 3        A's flags
//   on A w C 50  when A is reported done, the callback writes C (also: on A x,
//                on A c, on A p)
//   cb A 12      what the callback's call for A returned
// Any call may end in '=N', the result expected (0 when left out).
#include <map>
#include <sstream>
#include <vector>

#include "WaveTestSupport.h"

namespace murmex::wave::test {
namespace {

struct Buffer {
    WAVEHDR header;
    std::vector<char> data;
};

struct Action {
    std::string call;   // w, x, c, p
    std::string target; // for w
    std::uint32_t frames = 0;
};

class Script {
public:
    explicit Script(const std::string& text) {
        std::stringstream steps(text);
        for (std::string step; std::getline(steps, step, ';');) {
            std::stringstream words(step);
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            if (!w.empty()) steps_.push_back(w);
        }
    }

    void Run() {
        ASSERT_EQ(waveOutOpen(&device_, WAVE_MAPPER, WaveFormat::Pcm(1000, 16, 1), &Script::Callback,
                              reinterpret_cast<std::uintptr_t>(this), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        for (auto& step : steps_) {
            SCOPED_TRACE("step: " + Join(step));
            Do(step);
            if (::testing::Test::HasFatalFailure()) return;
        }
        if (!closed_) {
            waveOutReset(device_);
            EXPECT_EQ(waveOutClose(device_), MMSYSERR_NOERROR);
        }
        std::lock_guard lock(mutex_);
        EXPECT_EQ(lifecycle_, "open close");
    }

private:
    static std::string Join(const std::vector<std::string>& words) {
        std::string s;
        for (const auto& w : words) s += w + " ";
        return s;
    }

    // Splits a trailing "=N" off the words.
    static MmResult Expected(std::vector<std::string>& words) {
        if (words.back().starts_with("=")) {
            const auto n = static_cast<MmResult>(std::stoul(words.back().substr(1)));
            words.pop_back();
            return n;
        }
        return MMSYSERR_NOERROR;
    }

    WAVEHDR* Get(const std::string& name, std::uint32_t frames) {
        std::lock_guard lock(mutex_);
        auto& b = buffers_[name];
        if (!b) {
            b = std::make_unique<Buffer>();
            b->data.assign(frames * 2, static_cast<char>(name[0]));
            b->header.lpData = b->data.data();
            b->header.dwBufferLength = frames * 2;
            b->header.dwUser = static_cast<std::uintptr_t>(name[0]);
            EXPECT_EQ(waveOutPrepareHeader(device_, &b->header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
        return &b->header;
    }

    MmResult Call(const std::string& call, const std::string& target, std::uint32_t frames) {
        if (call == "w") return waveOutWrite(device_, Get(target, frames), sizeof(WAVEHDR));
        if (call == "x") return waveOutReset(device_);
        if (call == "p") return waveOutPause(device_);
        if (call == "r") return waveOutRestart(device_);
        if (call == "c") {
            const MmResult result = waveOutClose(device_);
            closed_ = closed_ || result == MMSYSERR_NOERROR;
            return result;
        }
        ADD_FAILURE() << "unknown call " << call;
        return MMSYSERR_ERROR;
    }

    void Do(std::vector<std::string> w) {
        const MmResult expected = Expected(w);
        const std::string& op = w[0];
        if (op == "s") {
            clock::Step(std::stoul(w[1]));
        } else if (op == "d") {
            std::lock_guard lock(mutex_);
            EXPECT_EQ(done_, w[1] == "-" ? "" : w[1]);
        } else if (op == "pos") {
            MMTIME samples{TIME_SAMPLES}, ms{TIME_MS};
            ASSERT_EQ(waveOutGetPosition(device_, &samples, sizeof samples), expected);
            if (expected != MMSYSERR_NOERROR) return;
            ASSERT_EQ(waveOutGetPosition(device_, &ms, sizeof ms), MMSYSERR_NOERROR);
            EXPECT_EQ(samples.u.sample, std::stoul(w[1]));
            EXPECT_EQ(ms.u.ms, std::stoul(w[1]));
        } else if (op == "vol") {
            EXPECT_EQ(waveOutSetVolume(device_, std::stoul(w[1], nullptr, 0)), expected);
        } else if (op == "u") {
            EXPECT_EQ(waveOutUnprepareHeader(device_, Get(w[1], 0), sizeof(WAVEHDR)), expected);
        } else if (op == "f") {
            EXPECT_EQ(LoadFlags(*Get(w[1], 0)), std::stoul(w[2]));
        } else if (op == "on") {
            std::lock_guard lock(mutex_);
            actions_[w[1][0]] = {w[2], w.size() > 3 ? w[3] : "", static_cast<std::uint32_t>(w.size() > 4 ? std::stoul(w[4]) : 0)};
        } else if (op == "cb") {
            std::lock_guard lock(mutex_);
            EXPECT_EQ(callbackResults_[w[1][0]], std::stoul(w[2]));
        } else {
            EXPECT_EQ(Call(op, w.size() > 1 ? w[1] : "", static_cast<std::uint32_t>(w.size() > 2 ? std::stoul(w[2]) : 0)), expected);
        }
    }

    static void Callback(HWAVEOUT device, std::uint32_t message, std::uintptr_t instance, std::uintptr_t param1,
                         std::uintptr_t) {
        auto& self = *reinterpret_cast<Script*>(instance);
        EXPECT_EQ(device, self.device_);
        if (message == WOM_OPEN || message == WOM_CLOSE) {
            std::lock_guard lock(self.mutex_);
            self.lifecycle_ += message == WOM_OPEN ? "open " : "close";
            return;
        }
        ASSERT_EQ(message, WOM_DONE);
        const auto* header = reinterpret_cast<WAVEHDR*>(param1);
        EXPECT_TRUE(IsDone(*header));
        const char name = static_cast<char>(header->dwUser);
        std::optional<Action> action;
        {
            std::lock_guard lock(self.mutex_);
            self.done_ += name;
            if (const auto it = self.actions_.find(name); it != self.actions_.end()) action = it->second;
        }
        if (!action) return;
        const MmResult result = self.Call(action->call, action->target, action->frames);
        std::lock_guard lock(self.mutex_);
        self.callbackResults_[name] = result;
    }

    std::vector<std::vector<std::string>> steps_;
    HWAVEOUT device_ = nullptr;
    bool closed_ = false;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Buffer>> buffers_;
    std::string done_;
    std::string lifecycle_;
    std::map<char, Action> actions_;
    std::map<char, MmResult> callbackResults_;
};

struct Case {
    const char* name;
    const char* audio;
    const char* script;
};

class PlaybackScript : public WaveTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PlaybackScript, Runs) {
    UseAudio(GetParam().audio);
    Script(GetParam().script).Run();
}

const Case kCases[] = {
    {"DoneInWriteOrderWhenPlayed", "virtual",
     "w A 100; w B 50; w C 10; s 99; d -; pos 99; s 1; d A; s 59; d AB; s 1; d ABC; pos 160; f A 3"},
    {"EmptyBufferIsDoneInTurn", "virtual", "w A 10; w E 0; s 9; d -; s 1; d AE; c"},
    {"ResetReturnsEverythingBeforeItReturns", "virtual",
     "w A 100; w B 100; s 30; x; d AB; pos 0; f A 3; f B 3; w C 10; s 10; d ABC; pos 10"},
    {"CloseWithBuffersQueuedIsRefused", "virtual", "w A 100; c =33; s 100; d A; c"},
    {"QueuedBufferCannotBeUnpreparedOrWrittenAgain", "virtual",
     "w A 100; u A =33; w A 100 =33; s 100; d A; f A 3; u A; f A 1; w A 100 =34"},
    {"CallbackWriteFollowsWithoutAGap", "virtual", "on A w B 50; w A 100; s 150; d AB; pos 150"},
    {"CallbackWriteQueuesBehindTheRest", "virtual",
     "on A w C 50; w A 100; w B 100; s 100; d A; s 100; d AB; s 49; d AB; s 1; d ABC"},
    {"CallbackCannotResetOrClose", "virtual", "on A x; on B c; w A 10; w B 10; s 20; d AB; cb A 12; cb B 12; c"},
    {"CallbackMayPause", "virtual", "on A p; w A 10; w B 10; s 30; d A; pos 10; r; s 9; d A; s 1; d AB"},
    {"PauseHoldsPositionAndSound", "virtual",
     "w A 100; s 40; p; s 100; pos 40; d -; r; s 59; d -; s 1; d A; pos 100"},
    {"ResetEndsAPause", "virtual", "w A 100; s 10; p; x; d A; w B 10; s 10; d AB"},
    {"SoundAfterRunningDryStartsWhenWritten", "virtual", "w A 10; s 50; d A; w B 10; s 9; d A; s 1; d AB; pos 20"},
    {"UnpluggedDeviceReturnsBuffersAndFailsWrites", "virtual,unplug=2",
     "w A 10; w B 10; w C 10; s 20; d ABC; w D 10 =6; pos =6; c"},
    {"VolumeThatCannotBeSet", "virtual,fail=volume", "vol 0x8000 =8; w A 10; s 10; d A"},
};

INSTANTIATE_TEST_SUITE_P(VirtualDevice, PlaybackScript, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace murmex::wave::test
