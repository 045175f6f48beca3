/*
 * Converts whole sounds through the audio compression manager calls of the acm namespace. A driver
 * is found by format tag, and its first format of the wanted tag becomes the target record.
 * ConvertWhole then runs a single stream conversion whose output lands in a ConversionOutput. That
 * output writes straight into the caller's buffer when the stream's size estimate fits there.
 * Otherwise it writes into its own buffer and copies over only if the produced bytes fit. Driver
 * and stream handles are closed by scope guards, so every early return releases them.
 */
#include "AcmConversions.h"

#include <algorithm>
#include <cstdint>

#include "HugePages.h"
#include "VexResult.h"

namespace murmex::legacy {

using namespace acm;

namespace {

// Closes a driver or a stream handle when it goes out of scope.
template <MmResult (*Close)(std::uint32_t)>
struct AcmHandle {
    // A handle of zero means nothing was opened, and the destructor then closes nothing.
    std::uint32_t handle = 0;
    AcmHandle() = default;
    // Copying is deleted so that each handle is closed exactly once.
    AcmHandle(const AcmHandle&) = delete;
    AcmHandle& operator=(const AcmHandle&) = delete;
    ~AcmHandle() {
        if (handle) Close(handle);
    }
};
using DriverHandleOwner = AcmHandle<acmDriverClose>;
using StreamHandleOwner = AcmHandle<acmStreamClose>;

// Two PCM records are treated as the same shape when channels, rate, width and alignment match;
// the byte rate is not compared.
bool SamePcmShape(const WaveFormat& a, const WaveFormat& b) {
    return a.IsPcm() && b.IsPcm() && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           a.bitsPerSample == b.bitsPerSample && a.blockAlign == b.blockAlign;
}

// One non-real-time stream (on the open driver, or on any with 0) that
// converts the whole input in one call.
std::uint16_t ConvertWhole(DriverHandle driver, const WaveFormat& from, const WaveFormat& to,
                           std::span<const std::uint8_t> input, ConversionOutput& output) {
    StreamHandleOwner stream;
    // With a driver of 0, the manager may use any driver.
    if (acmStreamOpen(stream.handle, driver, from, to) != MMSYSERR_NOERROR) return kVexStreamOpen;
    // The room comes from the stream, which knows what this input gives.
    std::uint32_t most = 0;
    if (acmStreamSize(stream.handle, static_cast<std::uint32_t>(input.size()), most) != MMSYSERR_NOERROR)
        return kVexNotConverted;
    StreamHeader header;
    header.source = input;
    header.destination = output.Room(most);
    if (acmStreamPrepareHeader(stream.handle, header) != MMSYSERR_NOERROR) return kVexNotConverted;
    const MmResult converted = acmStreamConvert(stream.handle, header);
    // Unprepare runs even after a failed convert, so the header is released before the stream
    // closes.
    const MmResult unprepared = acmStreamUnprepareHeader(stream.handle, header);
    if (converted != MMSYSERR_NOERROR || unprepared != MMSYSERR_NOERROR) return kVexNotConverted;
    // The produced count is capped at the room given: if most is 4096 and the header reports 5000,
    // Keep takes 4096.
    return output.Keep(std::min<std::uint32_t>(header.destinationUsed, most)) ? kVexOk : kVexOutOfMemory;
}

// The driver's first format of the tag, with the room its records take.
std::uint16_t DriverRecord(std::uint32_t driver, std::uint16_t tag, ConvertedRecord& record) {
    // A room of 0 means the driver could not be opened.
    record.room = DriverFormatSize(driver);
    if (record.room == 0 || !FirstDriverFormat(driver, tag, record.format)) return kVexDriverId;
    return kVexOk;
}

}  // namespace

std::span<std::uint8_t> ConversionOutput::Room(std::uint32_t most) {
    // The caller's buffer is used only when it is fixed and large enough for the estimate. For
    // example, with a capacity of 1000 and an estimate of 1200, the output goes to own_ even if
    // only 900 bytes come out, and Keep copies those 900 over.
    inCaller_ = fixed_ && most <= caller_.size();
    if (inCaller_) return caller_.first(most);
    own_.clear();
    own_.resize(most);
    AdviseHugePages(own_);
    return own_;
}

bool ConversionOutput::Keep(std::uint32_t produced) {
    length_ = produced;
    // Nothing moves when there is no caller's buffer, or when the output is already in it.
    if (!fixed_ || inCaller_) return true;
    // A result longer than the caller's buffer is refused whole, never cut.
    if (produced > caller_.size()) return false;
    std::copy_n(own_.begin(), produced, caller_.begin());
    inCaller_ = true;
    return true;
}

std::span<const std::uint8_t> ConversionOutput::Bytes() const {
    return inCaller_ ? caller_.first(length_) : std::span<const std::uint8_t>(own_).first(length_);
}

std::uint32_t FindDriverFor(std::uint16_t tag) { return AcmConverter().FindDriver(tag).value_or(0); }

std::uint32_t DriverFormatSize(std::uint32_t driver) { return AcmConverter().MaxFormatSize(driver); }

bool FirstDriverFormat(std::uint32_t driver, std::uint16_t tag, WaveFormat& format) {
    return AcmConverter().FirstFormat(driver, tag, format);
}

std::uint16_t ConvertToCompressed(const WaveFormat& source, std::span<const std::uint8_t> data,
                                  std::uint16_t targetTag, ConvertedRecord& target, ConversionOutput& output) {
    // The driver is chosen by the target tag, so that driver must both read the source, or PCM,
    // and write the target.
    const std::uint32_t driver = FindDriverFor(targetTag);
    if (driver == 0) return kVexNoDriver;
    if (const auto result = DriverRecord(driver, targetTag, target); result != kVexOk) return result;

    // PCM goes first into the PCM shape the codec takes, unless it has it.
    WaveFormat from = source;
    std::span<const std::uint8_t> input = data;
    ConversionOutput intermediate;
    if (source.IsPcm()) {
        // The driver's first PCM format is the shape fed to the codec. For example, a 44100 Hz
        // stereo source meets a driver whose first PCM format is 8000 Hz mono, and it is first
        // converted to that shape on driver 0.
        if (!FirstDriverFormat(driver, WAVE_FORMAT_PCM, from)) return kVexDriverId;
        if (!SamePcmShape(source, from)) {
            // input then points into intermediate, which stays alive until the second ConvertWhole
            // has read it.
            if (const auto result = ConvertWhole(0, source, from, data, intermediate); result != kVexOk) return result;
            input = intermediate.Bytes();
        }
    }
    DriverHandleOwner opened;
    if (acmDriverOpen(opened.handle, driver) != MMSYSERR_NOERROR) return kVexDriverOpen;
    // The codec reads from, which is the source record itself when the source is not PCM or
    // already has the driver's shape.
    return ConvertWhole(opened.handle, from, target.format, input, output);
}

std::uint16_t ConvertToPcm(const WaveFormat& source, std::span<const std::uint8_t> data, std::uint16_t targetTag,
                           ConvertedRecord& target, ConversionOutput& output) {
    // The driver is chosen by the source's tag, since that driver decodes it.
    const std::uint32_t driver = FindDriverFor(source.formatTag);
    if (driver == 0) return kVexNoDriver;
    if (const auto result = DriverRecord(driver, targetTag, target); result != kVexOk) return result;
    DriverHandleOwner opened;
    if (acmDriverOpen(opened.handle, driver) != MMSYSERR_NOERROR) return kVexDriverOpen;
    WaveFormat& to = target.format;
    // Only the rate is taken from the source; channels and width stay as the driver's record gives
    // them.
    to.samplesPerSec = source.samplesPerSec;
    // The byte rate the samples really take, whatever the driver's table says.
    if (to.IsPcm()) to.avgBytesPerSec = to.samplesPerSec * to.blockAlign;
    return ConvertWhole(opened.handle, source, to, data, output);
}

std::uint16_t ConvertPcmShape(const WaveFormat& source, std::span<const std::uint8_t> data,
                              const WaveFormat& shape, ConvertedRecord& target, ConversionOutput& output) {
    // The shape's tag picks the driver whose PCM record serves as the template, while the
    // conversion itself runs on driver 0.
    const std::uint32_t driver = FindDriverFor(shape.formatTag);
    if (driver == 0) return kVexNoDriver;
    if (const auto result = DriverRecord(driver, WAVE_FORMAT_PCM, target); result != kVexOk) return result;
    WaveFormat& to = target.format;
    // Every shape field comes from the caller, so the rest of the record comes from the driver's
    // PCM format.
    to.channels = shape.channels;
    to.samplesPerSec = shape.samplesPerSec;
    to.avgBytesPerSec = shape.avgBytesPerSec;
    to.blockAlign = shape.blockAlign;
    to.bitsPerSample = shape.bitsPerSample;
    return ConvertWhole(0, source, to, data, output);
}

}  // namespace murmex::legacy
