// The player's output: five slots of PCM handed to the wave device one after
// the other. The window thread fills free slots; the device's buffer-done
// notification hands the next filled slot over at once, so no gap arises,
// and frees the slot that finished. The two sides share only atomics: a slot
// belongs to the window thread while its length is 0 and to the device side
// from the moment its length is stored until the notification frees it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "WaveApi.h"

namespace murmex::player {

inline constexpr std::uint32_t kChunkBytes = 128180;
inline constexpr int kRingSlots = 5;

class OutputRing {
public:
    OutputRing();
    ~OutputRing();
    OutputRing(const OutputRing&) = delete;
    OutputRing& operator=(const OutputRing&) = delete;

    // Opens the default device and applies the last volume. On failure the
    // returned text says why.
    std::optional<std::string> Open(const WaveFormat& format);
    // Fills the write slot; false when the chunk is too long, the slot busy
    // or the device refuses the buffer (then kept for TakeDeviceError).
    bool Queue(std::span<const std::uint8_t> pcm, std::uint64_t startMs);
    // Hands the next slot to the device when it holds data.
    std::optional<std::string> Start();
    // Resets and closes the device; every slot is free afterwards.
    std::optional<std::string> Close();
    // Remembers the volume and sets it on an open device.
    std::optional<std::string> SetVolume(std::uint16_t volume);

    bool IsOpen() const { return device_ != nullptr; }
    bool Playing() const { return playing_.load(std::memory_order_acquire); }
    bool SlotFree() const;
    // A filled slot waits to be handed to the device.
    bool Waiting() const;
    // Where the sound now playing is in the file: the clock since the current
    // slot started plus that slot's start.
    std::uint64_t PositionMs() const;
    std::uint64_t PositionBytes() const;
    // What the device reports as played since open; the device's text when
    // it cannot say because it is gone.
    std::optional<std::string> Heard(std::uint64_t& bytes) const;
    // True once `heard` covers all the device was given, not only taken.
    bool AllHeard(std::uint64_t heard) const;
    // A failure the notification met (a device gone mid-play), once.
    std::optional<std::string> TakeDeviceError();

private:
    struct Slot {
        std::atomic<std::uint32_t> length{0};
        std::atomic<bool> prepared{false};
        std::atomic<std::uint64_t> startMs{0};
        std::atomic<std::uint64_t> startClock{0};
        wave::WAVEHDR header;
        std::vector<std::uint8_t> pcm = std::vector<std::uint8_t>(kChunkBytes);
    };

    static void Notification(wave::HWAVEOUT device, std::uint32_t message, std::uintptr_t instance,
                             std::uintptr_t param1, std::uintptr_t param2);
    void BufferDone(wave::WAVEHDR* header);
    // Hands slot `index` to the device; the failure text when it is refused.
    std::optional<std::string> HandOver(int index);
    std::optional<std::string> Unprepare(Slot& slot);
    void NoteDeviceError(std::string text);

    std::array<Slot, kRingSlots> slots_;
    wave::HWAVEOUT device_ = nullptr;
    std::uint32_t bytesPerSecond_ = 0;
    std::uint16_t volume_ = 0xFFFF;
    int writeSlot_ = 0;  // window thread only
    std::atomic<int> currentSlot_{0};
    std::atomic<int> nextSlot_{0};
    std::atomic<bool> playing_{false};
    std::atomic<bool> started_{false};
    std::atomic<std::uint64_t> handedOver_{0};  // bytes given to the device since open

    std::mutex errorMutex_;
    std::optional<std::string> deviceError_;
};

// The result's text, as the device tells it.
std::string WaveOutErrorText(wave::MmResult result);

}  // namespace murmex::player
