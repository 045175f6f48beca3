/*
 * Exposes the conversion and wave-file calls over raw caller pointers. Each call checks its
 * pointers and records, builds WaveFormat values and spans, and hands off to AcmConversions,
 * WaveFileImage or WriteWaveFile. Convert dispatches a ConvertDirection to one of the three
 * conversions. ConvertBuffer and ConvertFile share it: the first writes into the caller's buffer
 * and record, and the second fills a fresh buffer that is written out as a file. Each call returns
 * a library result code as soon as a step fails.
 */
#include "ConvertCalls.h"

#include <cstring>
#include <span>

#include "AcmConversions.h"
#include "CallerRecord.h"
#include "HugePages.h"
#include "VexResult.h"
#include "WaveFileImage.h"

namespace murmex::legacy {

namespace {

// The fixed part of a target record: all a conversion reads of it.
WaveFormat FixedPart(const WAVEFORMATEX& record) {
    // Only the fixed fields are read, so the target record's cbSize and extra bytes are never
    // touched before the call.
    WaveFormat f;
    f.formatTag = record.wFormatTag;
    f.channels = record.nChannels;
    f.samplesPerSec = record.nSamplesPerSec;
    f.avgBytesPerSec = record.nAvgBytesPerSec;
    f.blockAlign = record.nBlockAlign;
    f.bitsPerSample = record.wBitsPerSample;
    return f;
}

std::uint16_t Convert(ConvertDirection direction, const WaveFormat& source, std::span<const std::uint8_t> data,
                      const WaveFormat& target, ConvertedRecord& converted, ConversionOutput& output) {
    switch (direction) {
        case ConvertDirection::ToCompressed:
            return ConvertToCompressed(source, data, target.formatTag, converted, output);
        case ConvertDirection::ToPcm:
            return ConvertToPcm(source, data, target.formatTag, converted, output);
        case ConvertDirection::PcmShape:
            return ConvertPcmShape(source, data, target, converted, output);
    }
    // This is reached only for a direction value outside the three.
    return kVexNotConverted;
}

}  // namespace

std::uint16_t GetDriverFormat(std::uint32_t driver, std::uint16_t tag, WAVEFORMATEX* record) {
    if (!record) return kVexDriverId;
    // room is the driver's largest record, so the caller's record must hold that many bytes; the
    // part past the format is cleared.
    const std::uint32_t room = DriverFormatSize(driver);
    if (room == 0) return kVexDriverId;
    WaveFormat format;
    if (!FirstDriverFormat(driver, tag, format)) return kVexDriverId;
    WriteCallerRecord(record, format, room);
    return kVexOk;
}

std::uint16_t ConvertBuffer(ConvertDirection direction, const WAVEFORMATEX* sourceFormat, const void* source,
                            std::uint32_t sourceLength, WAVEFORMATEX* targetFormat, void* target,
                            std::uint32_t targetCapacity, std::uint32_t* targetLength) {
    const auto from = ReadSoundRecord(sourceFormat);
    if (!from || !targetFormat) return kVexUnknownFormat;
    const WaveFormat to = FixedPart(*targetFormat);
    // Only PcmShape reads the target's shape fields; the other directions take just its tag.
    if (direction == ConvertDirection::PcmShape && !DescribesSound(to)) return kVexUnknownFormat;
    // A null pointer is allowed only with a zero length, and targetLength must always be given.
    if ((!source && sourceLength) || (!target && targetCapacity) || !targetLength) return kVexOutOfMemory;

    const std::span data(static_cast<const std::uint8_t*>(source), sourceLength);
    // The caller's buffer bounds the output, so a longer result fails instead of being cut.
    ConversionOutput output(std::span(static_cast<std::uint8_t*>(target), targetCapacity));
    ConvertedRecord converted;
    const std::uint16_t result = Convert(direction, *from, data, to, converted, output);
    if (result != kVexOk) return result;
    // The record and the length are written only on success, so a failed call leaves both
    // untouched.
    WriteCallerRecord(targetFormat, converted.format, converted.room);
    *targetLength = static_cast<std::uint32_t>(output.Bytes().size());
    return kVexOk;
}

std::uint16_t ConvertFile(const char* sourcePath, const char* targetPath, std::uint16_t targetTag) {
    const WaveFileImage image(sourcePath);
    if (image.Result() != kVexOk) return image.Result();
    const auto source = WaveFormat::FromBytes(image.Wave().format);
    if (!source || !DescribesSound(*source)) return kVexNotWave;
    // PCM goes to the tag asked for; anything else comes back to PCM.
    const ConvertDirection direction = source->IsPcm() ? ConvertDirection::ToCompressed : ConvertDirection::ToPcm;
    WaveFormat target;
    // Only the tag is set, which is all that ToCompressed and ToPcm read of target.
    target.formatTag = source->IsPcm() ? targetTag : WAVE_FORMAT_PCM;
    ConvertedRecord converted;
    // With no caller's buffer, the output is sized to the result.
    ConversionOutput output;
    const std::uint16_t result = Convert(direction, *source, image.Wave().data, target, converted, output);
    if (result != kVexOk) return result;
    return WriteWaveFile(targetPath, converted.format.ToBytes(), output.Bytes());
}

std::uint16_t WaveInfo(const char* path, std::uint32_t* formatLength, std::uint32_t* dataLength) {
    // Both lengths must be given here.
    if (!formatLength || !dataLength) return kVexOutOfMemory;
    const WaveFileImage image(path);
    if (image.Result() != kVexOk) return image.Result();
    *formatLength = static_cast<std::uint32_t>(image.Wave().format.size());
    *dataLength = static_cast<std::uint32_t>(image.Wave().data.size());
    return kVexOk;
}

std::uint16_t WaveRead(const char* path, WAVEFORMATEX* format, void* data, std::uint32_t* capacity) {
    if (!format) return kVexUnknownFormat;
    if (!capacity) return kVexOutOfMemory;
    const WaveFileImage image(path);
    if (image.Result() != kVexOk) return image.Result();
    const RiffWave& wave = image.Wave();
    // The format is copied before the capacity check, so it arrives even when the data does not
    // fit.
    std::memcpy(format, wave.format.data(), wave.format.size());
    const auto length = static_cast<std::uint32_t>(wave.data.size());
    // For example, a capacity of 100 for 400 sample bytes sets *capacity to 400 and returns the
    // too-small code.
    if (*capacity < length) {
        *capacity = length;
        return kVexOutOfMemory;
    }
    // An empty wave needs no data buffer.
    if (length == 0) return kVexOk;
    if (!data) return kVexOutOfMemory;
    AdviseHugePages(std::span(static_cast<std::uint8_t*>(data), length));
    std::memcpy(data, wave.data.data(), length);
    return kVexOk;
}

std::uint16_t WaveWrite(const char* path, const WAVEFORMATEX* format, const void* data, std::uint32_t length) {
    const auto record = ReadSoundRecord(format);
    if (!record) return kVexUnknownFormat;
    // Null data is allowed only for an empty sound.
    if (!data && length) return kVexOutOfMemory;
    return WriteWaveFile(path, record->ToBytes(), std::span(static_cast<const std::uint8_t*>(data), length));
}

}  // namespace murmex::legacy
