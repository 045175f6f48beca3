/*
 * Runs one open wave handle: a device thread started by Launch loops in Run, moving the front
 * queued buffer through the SoundDevice at most kChunkFrames frames at a time and delivering the
 * open, done and close messages with mutex_ released. API calls on other threads change the shared
 * state under mutex_ and wake the loop through wake_; reset and stop are posted as numbered
 * requests that the caller waits on through answered_, and close ends the loop and joins the
 * thread. As a clock follower it lets a stepping test wait until the loop has looked at the clock
 * at or after the stepped time with nothing left to move.
 */
#include "WaveStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Volume.h"

namespace murmex::wave {

namespace {

constexpr std::size_t kChunkFrames = 4096;
// A test that steps the clock gives up waiting for a device stuck in a callback.
constexpr auto kCatchUpLimit = std::chrono::seconds(10);

struct Messages {
    std::uint32_t open, done, close;
};

Messages MessagesOf(Direction direction) {
    if (direction == Direction::Output) return {WOM_OPEN, WOM_DONE, WOM_CLOSE};
    return {WIM_OPEN, WIM_DATA, WIM_CLOSE};
}

}  // namespace

WaveStream::WaveStream(Direction direction, const WaveFormat& format, std::unique_ptr<SoundDevice> device,
                       Notify notify)
    : direction_(direction),
      format_(format),
      device_(std::move(device)),
      notify_(std::move(notify)),
      doneMessage_(MessagesOf(direction).done),
      running_(direction == Direction::Output) {
    // Output chunks are copied here so the volume never changes the caller's buffer.
    if (direction_ == Direction::Output) scratch_.resize(kChunkFrames * format_.blockAlign);
}

// Only a launched stream that was never closed gets past this check; it stops the loop the same
// way Close does.
WaveStream::~WaveStream() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    clock::Unfollow(this);
    thread_.join();
}

void WaveStream::Launch() {
    // Follows the clock before the thread starts, so a Step cannot miss this stream.
    clock::Follow(this);
    thread_ = std::thread([this] { Run(); });
}

MmResult WaveStream::Queue(WAVEHDR& header) {
    std::lock_guard lock(mutex_);
    if (closing_) return Fail(ErrorSide(), MMSYSERR_INVALHANDLE);
    const std::uint32_t flags = LoadFlags(header);
    if (!(flags & WHDR_PREPARED)) return Fail(ErrorSide(), WAVERR_UNPREPARED);
    if (flags & WHDR_INQUEUE) return Fail(ErrorSide(), WAVERR_STILLPLAYING);
    if (lost_) return Fail(ErrorSide(), MMSYSERR_NODRIVER, device_->Failure());
    if (direction_ == Direction::Input) header.dwBytesRecorded = 0;
    if (decoder_) {
        // The whole buffer is decoded at queue time and kept by header address until it completes
        // or is returned.
        auto pcm = decoder_({reinterpret_cast<const std::uint8_t*>(header.lpData), header.dwBufferLength});
        if (!pcm) return Fail(ErrorSide(), MMSYSERR_ERROR, "The compressed sound could not be decoded for playing.");
        decoded_[&header] = std::move(*pcm);
    }
    // The time is taken here, not when the device thread gets to it, so
    // that sound written after a dry spell starts when it was written.
    if (queue_.empty()) startAt_ = clock::Now();
    // Clears WHDR_DONE and sets WHDR_INQUEUE, so queueing the same header again is
    // WAVERR_STILLPLAYING until it comes back.
    ChangeFlags(header, WHDR_DONE, WHDR_INQUEUE);
    queue_.push_back(&header);
    wake_.notify_all();
    return MMSYSERR_NOERROR;
}

MmResult WaveStream::Pause() {
    std::lock_guard lock(mutex_);
    running_ = false;
    return MMSYSERR_NOERROR;
}

MmResult WaveStream::Restart() {
    std::lock_guard lock(mutex_);
    // Only a stream coming out of a pause gets a new start time; restarting a running one keeps
    // its pacing.
    if (!running_) startAt_ = clock::Now();
    running_ = true;
    wake_.notify_all();
    return MMSYSERR_NOERROR;
}

MmResult WaveStream::Start() { return Restart(); }

MmResult WaveStream::Stop() { return Ask(&WaveStream::stopWanted_); }

MmResult WaveStream::Reset() { return Ask(&WaveStream::resetWanted_); }

// Reset and stop hand buffers back through the callbacks, which run on the
// device thread; the caller waits until that is over.
MmResult WaveStream::Ask(bool WaveStream::*wanted) {
    Lock lock(mutex_);
    // The device thread would wait on itself here, so a callback asking to reset or stop is
    // refused.
    if (OnDeviceThread()) return Fail(ErrorSide(), MMSYSERR_HANDLEBUSY);
    if (closing_) return Fail(ErrorSide(), MMSYSERR_INVALHANDLE);
    this->*wanted = true;
    // Each request gets a number, and the caller waits until the loop has handled at least that
    // number or has exited: two resets posted as 1 and 2 before the loop looks are both answered
    // by one pass.
    const std::uint64_t ticket = ++requests_;
    wake_.notify_all();
    answered_.wait(lock, [&] { return handled_ >= ticket || exited_; });
    return MMSYSERR_NOERROR;
}

MmResult WaveStream::Close() {
    {
        std::lock_guard lock(mutex_);
        if (OnDeviceThread()) return Fail(ErrorSide(), MMSYSERR_HANDLEBUSY);
        if (closing_) return Fail(ErrorSide(), MMSYSERR_INVALHANDLE);
        if (!queue_.empty()) return Fail(ErrorSide(), WAVERR_STILLPLAYING);
        closing_ = true;
    }
    wake_.notify_all();
    clock::Unfollow(this);
    thread_.join();
    return MMSYSERR_NOERROR;
}

MmResult WaveStream::FramesPlayed(std::uint64_t& frames) {
    std::lock_guard lock(mutex_);
    if (lost_) return Fail(ErrorSide(), MMSYSERR_NODRIVER, device_->Failure());
    // Frames still held by the device do not count as played: played 1000 with 300 pending gives
    // 700, and the min keeps the result at 0 or more.
    frames = played_ - std::min(pending_, played_);
    return MMSYSERR_NOERROR;
}

MmResult WaveStream::SetVolume(std::uint32_t volume) {
    std::lock_guard lock(mutex_);
    if (!device_->VolumeWorks()) return Fail(ErrorSide(), MMSYSERR_NOTSUPPORTED, device_->Failure());
    volume_ = volume;
    return MMSYSERR_NOERROR;
}

std::uint32_t WaveStream::Volume() {
    std::lock_guard lock(mutex_);
    return volume_;
}

void WaveStream::CatchUp(std::uint64_t now) {
    // Returns at once on the device thread, which could never settle while waiting. Elsewhere it
    // waits until the loop has settled at or after `now`, has exited, or kCatchUpLimit has passed.
    if (OnDeviceThread()) return;
    Lock lock(mutex_);
    wake_.notify_all();
    answered_.wait_for(lock, kCatchUpLimit, [&] { return settledAt_ >= now || exited_; });
}

void WaveStream::Wake() {
    Lock lock(mutex_);
    wake_.notify_all();
}

void WaveStream::Settled() {
    // Records the clock time read at the top of this pass, not the time now.
    settledAt_ = lookedAt_;
    answered_.notify_all();
}

void WaveStream::Deliver(Lock& lock, std::uint32_t message, WAVEHDR* header) {
    if (!notify_) return;
    // The lock is released so the callback can call back into this stream.
    lock.unlock();
    notify_(message, header);
    lock.lock();
}

void WaveStream::Run() {
    deviceThread_ = std::this_thread::get_id();
    const Messages messages = MessagesOf(direction_);
    Lock lock(mutex_);
    Deliver(lock, messages.open, nullptr);
    for (;;) {
        lookedAt_ = clock::Now();
        // Requests are served before closing is checked, so a reset or stop already posted is
        // always answered.
        if (handled_ != requests_) {
            HandleRequests(lock);
            continue;
        }
        if (closing_) break;
        if (!running_ && !idle_) {
            device_->Pause();
            idle_ = true;
        }
        // A lost device hands every queued buffer back at once.
        if (lost_ && !queue_.empty()) {
            ReturnAll(lock);
            continue;
        }
        if (running_ && !lost_ && !queue_.empty()) {
            if (idle_) {
                // The device starts counting from when the sound was queued or restarted, not from
                // when this thread got here.
                device_->Start(startAt_);
                idle_ = false;
            }
            const bool moved = MoveFrames(lock);
            pending_ = device_->Pending();
            // With nothing moved, the loop has caught up with lookedAt_ and sleeps on the device
            // until more is due.
            if (!moved) {
                Settled();
                device_->Wait(lock, wake_);
            }
            continue;
        }
        // Ran dry: what comes next starts the device afresh.
        if (running_) idle_ = true;
        Settled();
        wake_.wait(lock);
    }
    device_->Finish();
    // Set before the close message, so waiters in Ask or CatchUp no longer depend on this thread.
    exited_ = true;
    answered_.notify_all();
    Deliver(lock, messages.close, nullptr);
}

void WaveStream::HandleRequests(Lock& lock) {
    const std::uint64_t ticket = requests_;
    if (stopWanted_) {
        stopWanted_ = false;
        // Moves what is due up to now before pausing, so a partly recorded buffer keeps the sound
        // heard so far; a partly moved front buffer is then handed back.
        if (running_ && !idle_ && !lost_ && !queue_.empty()) MoveFrames(lock);  // what was heard up to now
        running_ = false;
        if (!idle_) {
            device_->Pause();
            idle_ = true;
        }
        if (!queue_.empty() && offset_ > 0) CompleteFront(lock);
    }
    if (resetWanted_) {
        resetWanted_ = false;
        device_->Drop();
        idle_ = true;
        // After a reset, output runs again and input stays stopped until started.
        running_ = direction_ == Direction::Output;
        played_ = pending_ = 0;
        ReturnAll(lock);
    }
    // Uses the number read at the start, so a request posted while callbacks ran is handled on the
    // next pass.
    handled_ = ticket;
    answered_.notify_all();
}

// Moves frames of the front buffer; true when anything happened.
bool WaveStream::MoveFrames(Lock& lock) {
    WAVEHDR& header = *queue_.front();
    const std::span<std::uint8_t> bytes = Bytes(header);
    const std::size_t frameBytes = format_.blockAlign;
    const std::size_t total = bytes.size() / frameBytes;
    // At most kChunkFrames frames per pass, so requests and the clock are looked at between
    // chunks.
    const std::size_t n = std::min(total - offset_, kChunkFrames);
    std::optional<std::size_t> moved = 0;
    if (n > 0) {
        auto* at = bytes.data() + offset_ * frameBytes;
        std::span<std::uint8_t> frames(at, n * frameBytes);
        if (direction_ == Direction::Output) {
            frames = std::span(scratch_).first(n * frameBytes);
            std::memcpy(frames.data(), at, frames.size());
            ApplyVolume(frames, format_.bitsPerSample, volume_);
        }
        moved = device_->Transfer(frames);
    }
    // A failed transfer loses the device for good; returning true keeps the loop going so it hands
    // back the queue.
    if (!moved) {
        lost_ = true;
        Fail(ErrorSide(), MMSYSERR_NODRIVER, device_->Failure());
        return true;
    }
    offset_ += *moved;
    played_ += *moved;
    if (direction_ == Direction::Input) header.dwBytesRecorded = static_cast<std::uint32_t>(offset_ * frameBytes);
    // A partly moved buffer counts as progress only if some frames moved now.
    if (offset_ < total) return *moved > 0;
    device_->EndOfBuffer();
    CompleteFront(lock);
    return true;
}

// What the device moves for a buffer: its own bytes, or their PCM.
std::span<std::uint8_t> WaveStream::Bytes(WAVEHDR& header) {
    // A decoded buffer hands out its stored PCM, never the compressed bytes.
    if (decoder_) return decoded_[&header];
    return {reinterpret_cast<std::uint8_t*>(header.lpData), header.dwBufferLength};
}

void WaveStream::CompleteFront(Lock& lock) {
    WAVEHDR* header = queue_.front();
    queue_.pop_front();
    decoded_.erase(header);
    offset_ = 0;
    ChangeFlags(*header, WHDR_INQUEUE, WHDR_DONE);
    Deliver(lock, doneMessage_, header);
}

// Hands back what is queued now; buffers the callbacks queue meanwhile stay.
void WaveStream::ReturnAll(Lock& lock) {
    std::deque<WAVEHDR*> returned;
    // Swapping out the queue means buffers a callback queues during these deliveries land in the
    // fresh queue and stay.
    returned.swap(queue_);
    decoded_.clear();
    offset_ = 0;
    for (WAVEHDR* header : returned) {
        ChangeFlags(*header, WHDR_INQUEUE, WHDR_DONE);
        Deliver(lock, doneMessage_, header);
    }
}

}  // namespace murmex::wave
