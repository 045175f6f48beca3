/*
 * Converts a whole sound in memory through the audio compression manager in up to three stages
 * (decode to PCM, PCM to PCM, encode), each run by RunStage as one open, size, prepare, convert
 * and unprepare pass over a single stream. Convert chooses the formats between the stages, and the
 * public Convert* calls differ only in where the result goes. Every failed call goes to the
 * failure hook once, with its site number, and the caller just returns empty. Progress goes to the
 * progress hook as an upper bar per stage and a lower bar within it.
 */
#include "AcmConverter.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "StagedFile.h"
#include "WaveFile.h"

namespace murmex {

using namespace acm;

namespace {

// Closes a driver or stream when it goes out of scope.
template <MmResult (*Close)(std::uint32_t)>
struct Closing {
    // A handle of 0 means nothing was opened, so nothing is closed; RunStage leaves the driver
    // handle at 0 for a stage that may use any driver.
    std::uint32_t handle = 0;
    ~Closing() {
        if (handle) Close(handle);
    }
};

// Only rate, width and channels are compared, so two PCM formats that agree on these skip the
// resampling stage even if their other fields differ.
bool SamePcmShape(const WaveFormat& a, const WaveFormat& b) {
    return a.samplesPerSec == b.samplesPerSec && a.bitsPerSample == b.bitsPerSample && a.channels == b.channels;
}

}  // namespace

// Where a stage reports its failures and how far its lower bar goes.
struct AcmConverter::Stage {
    // upper is the upper bar of the stage; the *Site fields are the failure site numbers of its
    // calls; the at* fields are lower-bar values, with kNoBar meaning no report.
    int upper;
    int openDriverSite;  // 0: the stream may use any driver
    int streamSite, prepareSite, convertSite, unprepareSite;
    int atOpenDriver, atStream, atPrepare, atConvert, atUnprepare;
};

namespace {
// A lower-bar value that makes Progress report nothing.
constexpr int kNoBar = -1;
}

AcmConverter::AcmConverter(AcmConverterHooks hooks) : hooks_(std::move(hooks)) {}

void AcmConverter::Progress(int upper, int lower) {
    if (lower != kNoBar && hooks_.progress) hooks_.progress(upper, lower);
}

void AcmConverter::Fail(AcmFailure failure) {
    if (hooks_.failure) hooks_.failure(failure);
}

// Any result but MMSYSERR_NOERROR is reported once as a Call failure at the site, so callers only
// need to return.
bool AcmConverter::Check(MmResult result, int site) {
    if (result == MMSYSERR_NOERROR) return true;
    Fail({AcmFailure::Kind::Call, result, site, {}});
    return false;
}

// Enumerates the drivers and then each driver's formats. A driver that cannot be opened is skipped
// without a report. The inner enumeration stops at the first format with the tag and keeps the id
// it reports, and the outer one stops once something is found. When no driver matches, the result
// is empty and nothing is reported.
std::optional<DriverId> AcmConverter::FindDriver(std::uint16_t tag) {
    std::optional<DriverId> found;
    const MmResult enumerated = acmDriverEnum([&](DriverId id) {
        DriverHandle driver = 0;
        if (acmDriverOpen(driver, id) != MMSYSERR_NOERROR) return true;
        // Declared after the open, so the driver closes when this callback returns, whether or not
        // a format matched.
        Closing<acmDriverClose> closing{driver};
        acmFormatEnum(driver, [&](DriverId reporter, const WaveFormat& f) {
            if (f.formatTag != tag) return true;
            found = reporter;
            return false;
        });
        return !found;
    });
    if (!Check(enumerated, 1)) return std::nullopt;
    return found;
}

// Only a failed open gives 0 (reported at site 2). A failed metrics call leaves size at 0, which
// the floor raises to 18, so Convert's subtraction of 18 cannot wrap.
std::uint32_t AcmConverter::MaxFormatSize(DriverId id) {
    DriverHandle driver = 0;
    if (!Check(acmDriverOpen(driver, id), 2)) return 0;
    Closing<acmDriverClose> closing{driver};
    std::uint32_t size = 0;
    acmMetricsMaxSizeFormat(driver, size);
    return std::max<std::uint32_t>(size, 18);
}

// False both when the enumeration fails (site 4) and when no format has the tag; only the first of
// these is reported.
bool AcmConverter::FirstFormat(DriverId id, std::uint16_t tag, WaveFormat& format) {
    DriverHandle driver = 0;
    if (!Check(acmDriverOpen(driver, id), 3)) return false;
    Closing<acmDriverClose> closing{driver};
    bool filled = false;
    const MmResult enumerated = acmFormatEnum(driver, [&](DriverId, const WaveFormat& f) {
        if (f.formatTag != tag) return true;
        format = f;
        filled = true;
        return false;
    });
    return Check(enumerated, 4) && filled;
}

std::optional<SoundBuffer> AcmConverter::RunStage(const Stage& s, DriverId driverId,
                                                                 const WaveFormat& from, const WaveFormat& to,
                                                                 std::span<const std::uint8_t> input) {
    // The stream calls take 32-bit lengths, so a longer input is refused here, without a report.
    if (input.size() > 0xFFFFFFFFu) return std::nullopt;
    Closing<acmDriverClose> driver;
    // openDriverSite 0 (kResample) leaves driver.handle at 0, so driverId is not used and the
    // stream may pick any driver.
    if (s.openDriverSite) {
        Progress(s.upper, s.atOpenDriver);
        if (!Check(acmDriverOpen(driver.handle, driverId), s.openDriverSite)) return std::nullopt;
    }
    Progress(s.upper, s.atStream);
    // Declared after the driver, so the stream is closed before the driver when both go out of
    // scope.
    Closing<acmStreamClose> stream;
    if (!Check(acmStreamOpen(stream.handle, driver.handle, from, to), s.streamSite)) return std::nullopt;
    // The room comes from the stream, which knows what the input gives; the
    // formats' byte rates are only what a file's header claims.
    std::uint32_t room = 0;
    if (!Check(acmStreamSize(stream.handle, static_cast<std::uint32_t>(input.size()), room), s.streamSite))
        return std::nullopt;
    // Written over by the stream; no need to clear it.
    SoundBuffer output(room);
    StreamHeader header;
    header.source = input;
    header.destination = output;
    Progress(s.upper, s.atPrepare);
    if (!Check(acmStreamPrepareHeader(stream.handle, header), s.prepareSite)) return std::nullopt;
    Progress(s.upper, s.atConvert);
    // The header is unprepared on this path too, as on the success path; its result is not checked
    // because the convert failure has already been reported.
    if (!Check(acmStreamConvert(stream.handle, header), s.convertSite)) {
        acmStreamUnprepareHeader(stream.handle, header);
        return std::nullopt;
    }
    Progress(s.upper, s.atUnprepare);
    if (!Check(acmStreamUnprepareHeader(stream.handle, header), s.unprepareSite)) return std::nullopt;
    if (StoppedShort(stream.handle, header, input.size())) {
        Fail({AcmFailure::Kind::StoppedShort, MMSYSERR_NOERROR, s.convertSite, {}});
        return std::nullopt;
    }
    // destinationUsed is capped at the room, so a reported count above it cannot grow the buffer.
    output.resize(std::min<std::size_t>(header.destinationUsed, output.size()));
    return output;
}

// A stream may leave a tail of the source that gives no sound (half a sample
// frame, a block header without samples). It stopped short when the room it
// left is less than what the rest of the source would still give.
bool AcmConverter::StoppedShort(acm::StreamHandle stream, const acm::StreamHeader& header, std::size_t inputSize) {
    // It stopped short when the remaining source would still need more room than is left. For
    // example, with a room of 1000 and 990 used, a remainder that sizes to 4 passes and one that
    // sizes to 12 fails. A remainder the stream cannot size is counted as short.
    if (header.sourceUsed >= inputSize) return false;
    std::uint32_t rest = 0;
    if (acmStreamSize(stream, static_cast<std::uint32_t>(inputSize - header.sourceUsed), rest) != MMSYSERR_NOERROR)
        return true;
    return rest > header.destination.size() - std::min<std::size_t>(header.destinationUsed, header.destination.size());
}

std::optional<AcmConverter::Converted> AcmConverter::Convert(const WaveFormat& source,
                                                             std::span<const std::uint8_t> data,
                                                             const WaveFormat& target) {
    // Reading kDecode: upper bar 40, failure sites 5 to 9, lower bar 30 at open, 40 at stream, 50
    // at prepare, 60 at convert and 90 at unprepare. kResample opens no driver, and kEncode
    // reports no bar at prepare.
    static constexpr Stage kDecode{40, 5, 6, 7, 8, 9, 30, 40, 50, 60, 90};
    static constexpr Stage kResample{60, 0, 10, 11, 12, 13, kNoBar, 30, 40, 50, 70};
    static constexpr Stage kEncode{80, 14, 15, 16, 17, 18, 30, 40, kNoBar, 60, 90};

    Progress(10, 0);
    std::optional<DriverId> sourceDriver, targetDriver;
    // The assignment inside the condition fills sourceDriver; a PCM source needs no driver of its
    // own, but a PCM driver is always needed.
    if (!source.IsPcm() && !(sourceDriver = FindDriver(source.formatTag))) return std::nullopt;
    if (!target.IsPcm() && !(targetDriver = FindDriver(target.formatTag))) return std::nullopt;
    const auto pcmDriver = FindDriver(WAVE_FORMAT_PCM);
    if (!pcmDriver) return std::nullopt;

    Progress(20, 0);
    const std::uint32_t maxSize = MaxFormatSize(*pcmDriver);
    if (maxSize == 0) return std::nullopt;
    WaveFormat intermediate;
    intermediate.formatTag = WAVE_FORMAT_PCM;
    intermediate.extra.assign(maxSize - 18, 0);
    WaveFormat targetPcm = intermediate;
    WaveFormat finalTarget = target;

    // The driver supplies a complete format of the tag, and the caller's nonzero fields override
    // it. The extra bytes keep the driver's content but take the caller's length; for example, 32
    // bytes from the driver are cut to 2 when the caller's format has 2.
    if (!target.IsPcm()) {
        if (!FirstFormat(*targetDriver, target.formatTag, finalTarget) ||
            !FirstFormat(*targetDriver, WAVE_FORMAT_PCM, targetPcm))
            return std::nullopt;
        // What the caller asks for wins over the driver's own choice.
        if (target.channels) finalTarget.channels = target.channels;
        if (target.samplesPerSec) finalTarget.samplesPerSec = target.samplesPerSec;
        if (target.avgBytesPerSec) finalTarget.avgBytesPerSec = target.avgBytesPerSec;
        if (target.blockAlign) finalTarget.blockAlign = target.blockAlign;
        if (target.bitsPerSample) finalTarget.bitsPerSample = target.bitsPerSample;
        if (target.ExtraSize()) finalTarget.extra.resize(target.ExtraSize(), 0);
    }
    Progress(30, 0);
    // This PCM format stands as the intermediate only when the source is neither PCM (replaced by
    // source below) nor decoded (replaced by decoded).
    if (!FirstFormat(*pcmDriver, WAVE_FORMAT_PCM, intermediate)) return std::nullopt;

    if (source.IsPcm()) intermediate = source;
    if (target.IsPcm()) {
        targetPcm = target;
    } else {
        // The driver's PCM format keeps its width but takes the final rate and channels. Alignment
        // and byte rate follow from these: 2 channels × 16 bits / 8 = 4 bytes, × 8000 Hz = 32000
        // bytes per second.
        if (finalTarget.samplesPerSec) targetPcm.samplesPerSec = finalTarget.samplesPerSec;
        if (finalTarget.channels) targetPcm.channels = finalTarget.channels;
        targetPcm.blockAlign = static_cast<std::uint16_t>(targetPcm.channels * targetPcm.bitsPerSample / 8);
        targetPcm.avgBytesPerSec = targetPcm.samplesPerSec * targetPcm.blockAlign;
    }

    // When no stage runs, fromSource stays true, the caller's data stands, and the requested
    // target is the format.
    Converted result{target, {}, true};
    std::span<const std::uint8_t> current = data;
    Progress(40, 0);
    if (!source.IsPcm()) {
        WaveFormat decoded;
        if (!FirstFormat(*sourceDriver, WAVE_FORMAT_PCM, decoded)) {
            // intermediate at this point still holds the PCM driver's PCM format, so the site is
            // 200000 plus the PCM tag.
            Fail({AcmFailure::Kind::NoPcmFormat, MMSYSERR_NOERROR, 200000 + intermediate.formatTag, {}});
            return std::nullopt;
        }
        intermediate = decoded;
        intermediate.channels = source.channels;
        intermediate.samplesPerSec = source.samplesPerSec;
        intermediate.blockAlign = static_cast<std::uint16_t>(intermediate.channels * intermediate.bitsPerSample / 8);
        intermediate.avgBytesPerSec = intermediate.samplesPerSec * intermediate.blockAlign;
        auto out = RunStage(kDecode, *sourceDriver, source, intermediate, current);
        if (!out) return std::nullopt;
        result = {intermediate, std::move(*out), false};
        // current must be repointed at once, since the next stage's assignment to result frees the
        // buffer it points into.
        current = result.data;
        Progress(40, 100);
    }

    Progress(60, 0);
    // The middle stage runs only when the shapes differ; otherwise the decoded data or the source
    // goes straight to the encoder.
    if (intermediate.IsPcm() && targetPcm.IsPcm() && !SamePcmShape(intermediate, targetPcm)) {
        auto out = RunStage(kResample, 0, intermediate, targetPcm, current);
        if (!out) return std::nullopt;
        result = {targetPcm, std::move(*out), false};
        current = result.data;
        Progress(60, 100);
    }

    Progress(80, 0);
    if (!target.IsPcm()) {
        auto out = RunStage(kEncode, *targetDriver, targetPcm, finalTarget, current);
        if (!out) return std::nullopt;
        result = {finalTarget, std::move(*out), false};
        Progress(80, 100);
    }
    return result;
}

bool AcmConverter::ConvertToFile(const WaveFormat& source, std::span<const std::uint8_t> data,
                                 const WaveFormat& target, const std::string& path) {
    const auto converted = Convert(source, data, target);
    if (!converted) return false;
    Progress(90, 0);
    // Without a stage, the caller's own bytes are written under the target's header.
    const std::span<const std::uint8_t> bytes = converted->fromSource ? data : std::span(converted->data);
    // The WAV header holds 32-bit lengths.
    if (bytes.size() > 0xFFFFFFFFu) return false;
    StagedFile file;
    // The chain stops at the first failing step, and any failure is reported as CannotWrite with
    // the path. An empty result skips the fwrite.
    const bool written =
        file.Open(path) && WaveHeaderWriter(file.File(), converted->format, static_cast<std::uint32_t>(bytes.size())) &&
        (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.File()) == bytes.size()) && file.Commit();
    if (!written) {
        Fail({AcmFailure::Kind::CannotWrite, MMSYSERR_NOERROR, 0, path});
        return false;
    }
    Progress(100, 0);
    return true;
}

std::optional<SoundBuffer> AcmConverter::ConvertToBuffer(const WaveFormat& source, std::span<const std::uint8_t> data,
                                                         const WaveFormat& target) {
    auto converted = Convert(source, data, target);
    if (!converted) return std::nullopt;
    // No stage ran, so the caller gets a copy of its own data.
    if (converted->fromSource) return SoundBuffer(data.begin(), data.end());
    return std::move(converted->data);
}

bool AcmConverter::ConvertToMemory(const WaveFormat& source, std::span<const std::uint8_t> data,
                                   const WaveFormat& target, std::span<std::uint8_t> output, std::uint32_t& length) {
    const auto converted = Convert(source, data, target);
    if (!converted) return false;
    const std::span<const std::uint8_t> bytes = converted->fromSource ? data : std::span(converted->data);
    // For example, a 5000-byte result into a 4096-byte buffer sets length to 5000, copies 4096
    // bytes and returns false.
    length = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 0xFFFFFFFFu));
    const std::size_t copied = std::min(bytes.size(), output.size());
    std::copy_n(bytes.begin(), copied, output.begin());
    return copied == bytes.size();
}

}  // namespace murmex
