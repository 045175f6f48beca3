/*
 * Implements the five-slot ring over the wave API. Queue fills and prepares the write slot on the
 * window thread, and Start hands the next filled slot to the device. The WOM_DONE notification,
 * arriving through the static Notification, hands the following filled slot over and frees the one
 * that finished. Position comes from a clock started at each hand-over plus that slot's start
 * time, while Heard and AllHeard compare the device's own byte count with what was handed over.
 * Failures met inside the notification are kept under a mutex until the window thread takes them.
 */
#include "OutputRing.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace murmex::player {

using namespace wave;

std::string WaveOutErrorText(MmResult result) {
    // The buffer starts zeroed, so a call that writes nothing returns an empty text.
    char text[MAXERRORLENGTH] = {};
    waveOutGetErrorText(result, text, sizeof text);
    return text;
}

namespace {
std::optional<std::string> Failed(MmResult result) {
    if (result == MMSYSERR_NOERROR) return std::nullopt;
    return WaveOutErrorText(result);
}
// Example with five slots: Following(4) is 0.
int Following(int index) { return (index + 1) % kRingSlots; }
}  // namespace

OutputRing::OutputRing() {
    // Queue never rewrites dwUser, so BufferDone can map a returned header back to its slot index.
    for (int i = 0; i < kRingSlots; ++i) slots_[i].header.dwUser = static_cast<std::uintptr_t>(i);
}

OutputRing::~OutputRing() { Close(); }

std::optional<std::string> OutputRing::Open(const WaveFormat& format) {
    // Opening a ring that is already open does nothing and reports success.
    if (device_) return std::nullopt;
    HWAVEOUT device = nullptr;
    // The ring's own address is the callback instance that Notification casts back, so the ring
    // has to outlive the open device; the destructor's Close provides this.
    if (auto error = Failed(waveOutOpen(&device, WAVE_MAPPER, format, &OutputRing::Notification,
                                        reinterpret_cast<std::uintptr_t>(this), CALLBACK_FUNCTION)))
        return error;
    device_ = device;
    bytesPerSecond_ = format.avgBytesPerSec;
    handedOver_ = 0;
    started_ = false;
    // A device that refuses the stored volume makes Open return its text, even though device_ is
    // already set and the device stays open.
    return SetVolume(volume_);
}

bool OutputRing::Queue(std::span<const std::uint8_t> pcm, std::uint64_t startMs) {
    Slot& slot = slots_[writeSlot_];
    if (pcm.size() > kChunkBytes || pcm.empty() || !device_) return false;
    // A length other than 0 means the device side still owns this slot, so nothing is copied.
    if (slot.length.load(std::memory_order_acquire) != 0) return false;
    // A device that refuses its buffers (gone mid-play) is reported by the next tick.
    if (slot.prepared.load()) {
        if (auto error = Unprepare(slot)) {
            NoteDeviceError(std::move(*error));
            return false;
        }
    }
    std::memcpy(slot.pcm.data(), pcm.data(), pcm.size());
    slot.header.lpData = reinterpret_cast<char*>(slot.pcm.data());
    slot.header.dwBufferLength = static_cast<std::uint32_t>(pcm.size());
    // Flags are cleared before prepare, so a header still marked from its last play starts fresh.
    slot.header.dwFlags = 0;
    slot.header.dwLoops = 0;
    if (auto error = Failed(waveOutPrepareHeader(device_, &slot.header, sizeof(WAVEHDR)))) {
        NoteDeviceError(std::move(*error));
        return false;
    }
    slot.prepared = true;
    slot.startMs = startMs;
    // The length is stored last, with release order, because this store hands the slot to the
    // device side; the pcm and header writes must be visible before it.
    slot.length.store(static_cast<std::uint32_t>(pcm.size()), std::memory_order_release);
    writeSlot_ = Following(writeSlot_);
    return true;
}

std::optional<std::string> OutputRing::HandOver(int index) {
    Slot& slot = slots_[index];
    // The start clock is stored before currentSlot_ moves, so PositionMs, reading the new current
    // slot with acquire, sees its new clock.
    slot.startClock = clock::Now();
    currentSlot_.store(index, std::memory_order_release);
    nextSlot_.store(Following(index), std::memory_order_release);
    handedOver_ += slot.length.load(std::memory_order_acquire);
    return Failed(waveOutWrite(device_, &slot.header, sizeof(WAVEHDR)));
}

std::optional<std::string> OutputRing::Start() {
    const int next = nextSlot_.load(std::memory_order_acquire);
    Slot& slot = slots_[next];
    if (!device_ || slot.length.load(std::memory_order_acquire) == 0 || !slot.prepared.load()) return std::nullopt;
    // playing_ is set before the hand-over, so a notification that comes back at once already sees
    // the ring playing.
    playing_.store(true, std::memory_order_release);
    started_ = true;
    if (auto error = HandOver(next)) {
        playing_ = false;
        return error;
    }
    return std::nullopt;
}

// Only WOM_DONE is acted on; other messages from the device are ignored.
void OutputRing::Notification(HWAVEOUT, std::uint32_t message, std::uintptr_t instance, std::uintptr_t param1,
                              std::uintptr_t) {
    if (message == WOM_DONE) reinterpret_cast<OutputRing*>(instance)->BufferDone(reinterpret_cast<WAVEHDR*>(param1));
}

void OutputRing::BufferDone(WAVEHDR* header) {
    const int finished = static_cast<int>(header->dwUser);
    const int next = nextSlot_.load(std::memory_order_acquire);
    Slot& slot = slots_[next];
    // The next slot is handed over only while playing, when it is not the slot that just finished,
    // and when it is filled and prepared. Otherwise the ring stops playing until Start is called
    // again.
    const bool goOn = playing_.load(std::memory_order_acquire) && next != finished &&
                      slot.length.load(std::memory_order_acquire) != 0 && slot.prepared.load();
    if (goOn) {
        if (auto error = HandOver(next)) {
            playing_ = false;
            NoteDeviceError(std::move(*error));
        }
    } else {
        playing_.store(false, std::memory_order_release);
    }
    // The finished slot goes back to the window thread in every case, so
    // that a ring that ran dry can be filled and started again.
    slots_[finished].length.store(0, std::memory_order_release);
}

std::optional<std::string> OutputRing::Unprepare(Slot& slot) {
    if (auto error = Failed(waveOutUnprepareHeader(device_, &slot.header, sizeof(WAVEHDR)))) return error;
    slot.prepared = false;
    return std::nullopt;
}

std::optional<std::string> OutputRing::Close() {
    if (!device_) return std::nullopt;
    playing_.store(false, std::memory_order_release);
    // waveOutReset makes the device return its queued buffers, so each prepared header can then be
    // unprepared. A failed reset or close returns early, leaving device_ set.
    if (auto error = Failed(waveOutReset(device_))) return error;
    for (Slot& slot : slots_)
        if (slot.prepared.load()) Unprepare(slot);
    if (auto error = Failed(waveOutClose(device_))) return error;
    device_ = nullptr;
    // The lengths are cleared only after the close, giving every slot back to the window thread
    // with all indices at 0.
    for (Slot& slot : slots_) slot.length.store(0, std::memory_order_release);
    writeSlot_ = 0;
    currentSlot_ = 0;
    nextSlot_ = 0;
    started_ = false;
    return std::nullopt;
}

std::optional<std::string> OutputRing::SetVolume(std::uint16_t volume) {
    volume_ = volume;
    if (!device_) return std::nullopt;
    // The 16-bit level fills both halves of the value: for example, 0x8000 * 0x10001 is
    // 0x80008000.
    return Failed(waveOutSetVolume(device_, volume * 0x10001u));
}

bool OutputRing::SlotFree() const { return slots_[writeSlot_].length.load(std::memory_order_acquire) == 0; }

bool OutputRing::Waiting() const {
    return slots_[nextSlot_.load(std::memory_order_acquire)].length.load(std::memory_order_acquire) != 0;
}

std::uint64_t OutputRing::PositionMs() const {
    const Slot& slot = slots_[currentSlot_.load(std::memory_order_acquire)];
    // Before the first Start no clock runs, so the position is the current slot's start time.
    if (!started_.load()) return slot.startMs.load();
    const std::uint64_t now = clock::Now(), began = slot.startClock.load();
    // A clock reading behind the slot's start counts as no time elapsed.
    return (now > began ? now - began : 0) + slot.startMs.load();
}

std::uint64_t OutputRing::PositionBytes() const {
    // Example: 1500 ms at 32000 bytes per second gives 48000 bytes.
    return static_cast<std::uint64_t>(static_cast<double>(PositionMs()) * 0.001 * bytesPerSecond_);
}

std::optional<std::string> OutputRing::Heard(std::uint64_t& bytes) const {
    // Without a device, the count handed over is the answer.
    bytes = handedOver_.load();
    if (!device_) return std::nullopt;
    MMTIME time;
    time.wType = TIME_BYTES;
    if (auto error = Failed(waveOutGetPosition(device_, &time, sizeof time))) return error;
    bytes = time.u.cb;
    return std::nullopt;
}

bool OutputRing::AllHeard(std::uint64_t heard) const {
    // The device counts in 32 bits; compare within that wrap.
    const auto behind = static_cast<std::int32_t>(static_cast<std::uint32_t>(handedOver_.load()) -
                                                  static_cast<std::uint32_t>(heard));
    // Example: handedOver_ 0x100000010 and heard 0xFFFFFFF0 truncate to 0x10 and 0xFFFFFFF0, and
    // their difference wraps to 0x20, so the device is still behind.
    return behind <= 0;
}

void OutputRing::NoteDeviceError(std::string text) {
    std::lock_guard lock(errorMutex_);
    // Only the first failure is kept until taken; later ones are dropped.
    if (!deviceError_) deviceError_ = std::move(text);
}

std::optional<std::string> OutputRing::TakeDeviceError() {
    std::lock_guard lock(errorMutex_);
    // The stored error is cleared as it is returned, so each failure is reported once.
    return std::exchange(deviceError_, std::nullopt);
}

}  // namespace murmex::player
