/*
 * Reads a WAV file through the loaded library into a LoadedSound and, when asked, turns any codec
 * other than PCM or kTagTrueSpeech into PCM, then, unless that comes to 8000 bytes per second,
 * into 8000 Hz 8-bit mono. ReadSoundFile gets the lengths, reads format and data, checks the
 * header and hands off to Decode. Decode calls ConvertInto once for a trial and once or twice for
 * real, all through the caller's `work` buffer. Every failure travels as a thrown Failure code or
 * std::bad_alloc to the one catch in ReadSoundFile.
 */
#include "SoundFile.h"
#include "FormatTags.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace murmex::editor {

namespace {

// Result codes handed to ErrorText for failures found here rather than reported by the library.
constexpr std::uint16_t kUnknownFormat = 4;
constexpr std::uint16_t kOutOfMemory = 16;
constexpr std::size_t kFormatRoom = 51;  // room for any destination format record
constexpr std::uint64_t kMaxSound = std::numeric_limits<std::int32_t>::max();

// Carries a library or local result code from any depth to ReadSoundFile's catch.
struct Failure {
    std::uint16_t code;
};

// A zeroed kFormatRoom-byte record whose first 18 bytes are `head`, so a converter can write a
// destination format with extra bytes past the header into it.
std::vector<std::uint8_t> FormatRecord(const WAVEFORMATEX& head) {
    std::vector<std::uint8_t> record(kFormatRoom);
    std::memcpy(record.data(), &head, sizeof head);
    return record;
}

// The record at its own length (18 + extra size, within the room it had).
std::vector<std::uint8_t> AtOwnLength(std::vector<std::uint8_t> record) {
    // Never grows: cbSize 2 gives 20 bytes, while a cbSize larger than the room leaves all
    // kFormatRoom bytes.
    record.resize(std::min<std::size_t>(record.size(), sizeof(WAVEFORMATEX) + FormatHead(record).cbSize));
    return record;
}

// After a decode the average is what the samples take, whatever the driver
// said: 8 kHz GSM decodes to 8000 Hz 8-bit mono, not 8000 Hz 16-bit at 8000.
void SetAverageFromSamples(std::vector<std::uint8_t>& record) {
    WAVEFORMATEX head = FormatHead(record);
    // Example: 8000 Hz with block align 1 gives 8000.
    head.nAvgBytesPerSec = head.nSamplesPerSec * head.nBlockAlign;
    std::memcpy(record.data(), &head, sizeof head);
}

using Convert = std::uint16_t (*)(const WAVEFORMATEX*, const void*, std::uint32_t, WAVEFORMATEX*, void*,
                                  std::uint32_t, std::uint32_t*);

// Converts `sound` into `work` (grown to `capacity`); the result replaces
// `sound` and `record` becomes the destination format.
void ConvertInto(Convert convert, std::vector<std::uint8_t>& record, std::vector<std::uint8_t>& sound,
                 std::vector<std::uint8_t> destination, std::uint64_t capacity, SoundBuffer& work) {
    // Sizes past the int32 range that SoundBuffer holds are refused as out of memory; at least one
    // byte is grown so work.data() points at storage even for zero room.
    if (capacity > kMaxSound) throw Failure{kOutOfMemory};
    work.Grow(static_cast<std::int64_t>(std::max<std::uint64_t>(capacity, 1)));
    std::uint32_t produced = 0;
    const auto code = convert(reinterpret_cast<const WAVEFORMATEX*>(record.data()), sound.data(),
                              static_cast<std::uint32_t>(sound.size()),
                              reinterpret_cast<WAVEFORMATEX*>(destination.data()), work.data(),
                              static_cast<std::uint32_t>(capacity), &produced);
    // On a failing code neither `sound` nor `record` has changed yet, which lets Decode drop a
    // failed trial and go on.
    if (code != 0) throw Failure{code};
    // Copies only the produced bytes, never more than the room given.
    sound.assign(work.data(), work.data() + std::min<std::uint64_t>(produced, capacity));
    record = AtOwnLength(std::move(destination));
}

void Decode(const VexLibrary& vex, std::vector<std::uint8_t>& record, std::vector<std::uint8_t>& sound,
            SoundBuffer& work) {
    const WAVEFORMATEX head = FormatHead(record);
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = kTagPcm;
    // A trial on the first few blocks tells how much PCM the whole makes.
    const std::uint64_t align = head.nBlockAlign;
    // 32 bytes rounded up to whole blocks and cut at the sound's size: block align 20 gives 40,
    // block align 65 gives 65.
    const std::uint64_t trial = std::min<std::uint64_t>((32 + align - 1) / align * align, sound.size());
    // The room kept when the trial fails.
    std::uint64_t estimate = std::uint64_t{sound.size()} * 17;
    if (trial > 0) {
        std::vector<std::uint8_t> probe(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(trial));
        // A copy, because ConvertInto replaces the record it gets with the destination format.
        std::vector<std::uint8_t> probeRecord = record;
        try {
            ConvertInto(vex->convertACM_to_PCM, probeRecord, probe, FormatRecord(pcm), trial * 17, work);
            // probe now holds the trial's PCM, so its size over the trial scales the whole, plus
            // slack: 6500 bytes with a 65-byte trial that makes 640 gives 64000 + 6500 + 4096 =
            // 74596.
            estimate = std::uint64_t{sound.size()} * probe.size() / trial + sound.size() + 4096;
        } catch (const Failure&) {
        }
    }
    ConvertInto(vex->convertACM_to_PCM, record, sound, FormatRecord(pcm), estimate, work);
    SetAverageFromSamples(record);
    const WAVEFORMATEX decoded = FormatHead(record);
    // At 8000 bytes per second, or at a rate of zero that the resample size below would divide by,
    // the decoded PCM is kept.
    if (decoded.nAvgBytesPerSec == 8000 || decoded.nAvgBytesPerSec == 0) return;
    // 8000 Hz mono 8-bit PCM: 8000 bytes a second, block align 1, no extra bytes.
    const WAVEFORMATEX working{kTagPcm, 1, 8000, 8000, 1, 8, 0};
    // Room scaled from the decoded rate: 32000 bytes at 16000 per second gives 16000 + 4096.
    const std::uint64_t resampled = std::uint64_t{sound.size()} * 8000 / decoded.nAvgBytesPerSec + 4096;
    ConvertInto(vex->convertPCM_to_PCM, record, sound, FormatRecord(working), resampled, work);
    SetAverageFromSamples(record);
}

}  // namespace

WAVEFORMATEX FormatHead(const std::vector<std::uint8_t>& record) {
    WAVEFORMATEX head{};
    // A record shorter than 18 bytes leaves the rest of the header zero.
    std::memcpy(&head, record.data(), std::min(record.size(), sizeof head));
    return head;
}

WAVEFORMATEX LoadedSound::Head() const { return FormatHead(format); }

SoundFileResult ReadSoundFile(const VexLibrary& vex, const std::string& path, SoundBuffer& work, bool decode,
                              const std::function<void(int)>& progress) {
    SoundFileResult result;
    auto step = [&](int value) {
        if (progress) progress(value);
    };
    try {
        std::uint32_t formatLength = 0, dataLength = 0;
        // Any nonzero code from the library ends the read through the catch below.
        if (const auto code = vex->wave_INFO(path.c_str(), &formatLength, &dataLength)) throw Failure{code};
        step(5);
        // The record must hold at least the whole 18-byte header and be at most 0xFFFF bytes.
        if (formatLength < sizeof(WAVEFORMATEX) || formatLength > 0xFFFF) throw Failure{kUnknownFormat};
        LoadedSound& sound = result.sound;
        sound.format.assign(formatLength, 0);
        // At least one byte so data() has storage to pass when the file has no sound; the resize
        // after the read brings it back to dataLength.
        sound.data.assign(std::max<std::uint32_t>(dataLength, 1), 0);
        std::uint32_t capacity = dataLength;
        const auto code = vex->wave_read(path.c_str(), reinterpret_cast<WAVEFORMATEX*>(sound.format.data()),
                                         sound.data.data(), &capacity);
        if (code != 0) throw Failure{code};
        sound.data.resize(dataLength);
        step(10);
        const WAVEFORMATEX head = sound.Head();
        // Decode divides by nBlockAlign, so a zero is rejected here before any conversion.
        if (head.nChannels == 0 || head.nBlockAlign == 0) throw Failure{kUnknownFormat};
        // PCM and TrueSpeech sound are kept as read.
        if (decode && head.wFormatTag != kTagPcm && head.wFormatTag != kTagTrueSpeech)
            Decode(vex, sound.format, sound.data, work);
        step(20);
        result.ok = true;
    } catch (const Failure& failure) {
        result.error = path + "\n" + vex.ErrorText(failure.code);
        result.sound = {};
    } catch (const std::bad_alloc&) {
        result.error = path + "\n" + vex.ErrorText(kOutOfMemory);
        result.sound = {};
    }
    return result;
}

}  // namespace murmex::editor
