#include "ConvertJobs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "AudioMessages.h"
#include "ByteOrder.h"
#include "MappedFile.h"
#include "MxdDecoding.h"
#include "MxdFile.h"
#include "SameFile.h"
#include "StagedFile.h"
#include "WaveFile.h"

namespace murmex {

namespace {

constexpr TextId kReplaceQuestion{32774};      // path
constexpr TextId kTypeMismatch{57360};         // path
constexpr TextId kCannotWriteFile{60002};      // path
constexpr TextId kOnlyVoicePcm{60011};         // put before the path of a WAV file of another format
constexpr TextId kTooLong{60014};              // path
constexpr TextId kNoTemporaryFile{60015};      // path, reason
constexpr TextId kSoundUnreadable{60019};      // a WAV file's samples end early
constexpr const char* kTemporaryMark = "mxdtmpwav";
// The most sample bytes a WAV file's 32-bit RIFF length can describe.
constexpr std::uint64_t kMaxWaveData = 0xFFFFFFFFull - (kMxdWaveHeaderBytes - 8);

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
File Open(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode), std::fclose); }

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Format(TextId id, const std::string& text) { return FormatText(id, text.c_str()); }

// Asks before an existing target is replaced; true to go on.
bool MayWrite(ConvertFrontEnd& frontEnd, const std::string& target) {
    return !Exists(target) || frontEnd.AskYesNo(Format(kReplaceQuestion, target));
}

// A new, empty file for the ACM's result, in the target's folder (which the
// job writes anyway) or else in the user's temporary folder; the source's
// folder may be read-only. Empty, with the reason in `error`, when neither
// takes a file.
std::string MakeTemporary(const std::string& target, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(target).parent_path();
    std::error_code ignored;
    const fs::path userTemporary = fs::temp_directory_path(ignored);
    const std::string name = fs::path(target).stem().string() + kTemporaryMark + "XXXXXX.tmp";
    error.clear();
    for (const fs::path& where : {folder.empty() ? fs::path(".") : folder, userTemporary}) {
        if (where.empty()) continue;
        std::string path = (where / name).string();
        const int fd = ::mkstemps(path.data(), 4);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        error += (error.empty() ? "" : ", ") + where.string() + ": " + std::strerror(errno);
    }
    return {};
}

// The file's type code, or nothing for a magic other than the six.
std::optional<int> MxdType(std::span<const std::uint8_t> file) {
    return file.size() >= kMxdMagicBytes ? TypeCodeForMagic(file.first(kMxdMagicBytes)) : std::nullopt;
}

// Whether a WAV file can hold the sound: its length is counted before a
// byte is written, so a stream of silence runs (erased flash comes out as
// runs of 752 frames) cannot wrap the header's 32-bit lengths.
bool FitsWave(std::span<const std::uint8_t> frames) {
    // Every frame decodes to at least 320 bytes from at most 24: frame data
    // this long cannot fit, and the frame walk counts in 32 bits.
    if (frames.size() > kMaxWaveData) return false;
    return DurationSamples(frames) * 2 <= kMaxWaveData;
}

}  // namespace

bool IsVoicePcm(const WaveFormat& f) {
    return f.formatTag == WAVE_FORMAT_PCM && f.channels == 1 && f.bitsPerSample == 16 && f.samplesPerSec / 100 == 72;
}

WaveFormat VoicePcmTarget() {
    WaveFormat f = WaveFormat::Pcm(7221, 16, 1);
    f.extra = {0, 0};
    return f;
}

ConvertOutcome ConvertJob::Run(CodecLibrary& codec) {
    ConvertOutcome outcome;
    if (!codec.Loaded()) {
        frontEnd_.ShowMessage(Text(kCodecNotFound));
        outcome.codecMissing = true;
    } else {
        for (const ConvertEntry& entry : entries_) {
            if (Cancelled()) break;
            if (!Exists(entry.source)) {
                ++outcome.skipped;
            } else if (SameFile(entry.source, entry.target)) {
                // Opening the target would truncate the source before it is read.
                frontEnd_.ShowMessage(SameFileMessage(entry.target));
                ++outcome.failed;
            } else if (!MayWrite(frontEnd_, entry.target)) {
                ++outcome.skipped;
            } else {
                frontEnd_.SetCaption("Convert - " + entry.source);
                ConvertOne(codec, entry, outcome);
            }
        }
    }
    outcome.cancelled = Cancelled();
    frontEnd_.EndJob(kNotifyConversionDone);
    return outcome;
}

void MxdToWavJob::ConvertOne(CodecLibrary& codec, const ConvertEntry& entry, ConvertOutcome& outcome) {
    const std::string& mxdPath = entry.source;
    const std::string& wavPath = entry.target;
    File mxd = Open(mxdPath, "rb");
    if (!mxd) {
        ++outcome.skipped;
        return;
    }
    const MappedFile mapped(fileno(mxd.get()));
    if (!mapped) {
        ++outcome.skipped;
        return;
    }
    const std::span<const std::uint8_t> file = mapped.Bytes();
    // The target is only opened once the source is known to convert, so a
    // file the user had is not given up for nothing.
    const auto type = MxdType(file);
    if (!type) {
        frontEnd_.ShowMessage(Format(kTypeMismatch, mxdPath));
        ++outcome.failed;
        return;
    }
    const std::span<const std::uint8_t> frames = file.subspan(kMxdMagicBytes);
    if (!FitsWave(frames)) {
        frontEnd_.ShowMessage(Format(kTooLong, mxdPath));
        ++outcome.failed;
        return;
    }
    // Written beside the target and put in its place only when it is whole
    // (or cut short by a cancel, with a header for the part converted).
    StagedFile wav;
    if (!wav.Open(wavPath)) {
        frontEnd_.ShowMessage(Format(kCannotWriteFile, wavPath));
        ++outcome.failed;
        return;
    }
    bool written = WriteMxdWaveHeader(wav.File(), 0, *type) != 0;
    // A few dozen blocks a piece keeps the cancel and the percentage close.
    std::array<std::uint8_t, 64 * kPcmBytesPerFrame> pcm;
    const FrameDecoder decoder = codec.Decoder();
    MxdCursor at;
    std::uint64_t total = 0;
    while (written && !Cancelled() && at.offset < frames.size()) {
        const std::size_t bytes = DecodeMxdFrames(decoder, frames, at, pcm);
        written = std::fwrite(pcm.data(), 1, bytes, wav.File()) == bytes;
        total += bytes;
        frontEnd_.SetPercent(static_cast<int>(std::uint64_t{at.offset} * 100 / frames.size()));
    }
    // The header tells the length converted so far, also after a cancel.
    if (!written || !WriteMxdWaveHeader(wav.File(), static_cast<std::uint32_t>(total), *type) || !wav.Commit()) {
        frontEnd_.ShowMessage(Format(kCannotWriteFile, wavPath));
        ++outcome.failed;
        return;
    }
    ++outcome.converted;
}

bool WavToMxdJob::Encode(CodecLibrary& codec, std::FILE* wav, std::uint32_t length, std::FILE* mxd,
                         const std::string& mxdPath) {
    const std::string magic = MagicForMode(mode_);
    bool written = std::fwrite(magic.data(), 1, 4, mxd) == 4;
    std::array<std::uint8_t, kPcmBytesPerFrame> pcm{};
    std::array<std::int16_t, kSamplesPerFrame> samples{};
    std::array<std::uint8_t, kLargestFrame> frame{};
    // A trailing remainder of less than one block is not encoded.
    for (std::uint32_t done = 0; written && !Cancelled() && length - done >= kPcmBytesPerFrame;
         done += kPcmBytesPerFrame) {
        if (std::fread(pcm.data(), 1, pcm.size(), wav) != pcm.size()) {
            frontEnd_.ShowMessage(Text(kSoundUnreadable));
            return false;
        }
        ScaleSamples(pcm, kEncoderDivide);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(ReadLE16(pcm, 2 * i));
        const int bytes = codec.Encode(samples, frame, mode_);
        if (bytes == 0) {
            frontEnd_.ShowMessage(Text(kCodecBadFrame));
            return false;
        }
        written = std::fwrite(frame.data(), 1, static_cast<std::size_t>(bytes), mxd) == static_cast<std::size_t>(bytes);
        frontEnd_.SetPercent(static_cast<int>((std::uint64_t{done} + kPcmBytesPerFrame) * 100 / length));
    }
    if (!written) frontEnd_.ShowMessage(Format(kCannotWriteFile, mxdPath));
    return written;
}

void WavToMxdJob::ConvertOne(CodecLibrary& codec, const ConvertEntry& entry, ConvertOutcome& outcome) {
    const std::string& wavPath = entry.source;
    const std::string& mxdPath = entry.target;
    File wav = Open(wavPath, "rb");
    if (!wav) {
        ++outcome.skipped;
        return;
    }
    std::string temporary;
    WaveFormat format;
    std::uint32_t length = 0;
    const WaveProblem problem = ReadWaveHeader(wav.get(), format, length);
    if (problem != WaveProblem::None) {
        frontEnd_.ShowMessage(WaveProblemMessage(problem, wavPath));
        ++outcome.failed;
        return;
    }
    if (!IsVoicePcm(format)) {
        wav.reset();
        std::string error;
        temporary = MakeTemporary(mxdPath, error);
        if (temporary.empty()) {
            frontEnd_.ShowMessage(FormatText(kNoTemporaryFile, wavPath.c_str(), error.c_str()));
            ++outcome.failed;
            return;
        }
        frontEnd_.BeginWaveConvert();
        WaveConvertRun run(frontEnd_.WaveConvertWindow());
        const int converted = run.Run(wavPath, temporary, VoicePcmTarget());
        frontEnd_.EndWaveConvert();
        if (converted) wav = Open(temporary, "rb");
        if (!wav) wav = Open(wavPath, "rb");
    }
    bool ok = wav && WaveHeaderReader(wav.get(), format, length);
    // Written beside the target and put in its place only when it is whole
    // (or cut short by a cancel); a failure leaves the file that was there.
    StagedFile mxd;
    if (ok && IsVoicePcm(format)) {
        ok = mxd.Open(mxdPath);
        if (!ok) frontEnd_.ShowMessage(Format(kCannotWriteFile, mxdPath));
        ok = ok && Encode(codec, wav.get(), length, mxd.File(), mxdPath);
        if (ok && !mxd.Commit()) {
            frontEnd_.ShowMessage(Format(kCannotWriteFile, mxdPath));
            ok = false;
        }
    } else if (ok) {
        frontEnd_.ShowMessage(Format(kTypeMismatch, Text(kOnlyVoicePcm) + wavPath));
        ok = false;
    }
    wav.reset();
    if (!temporary.empty()) std::remove(temporary.c_str());
    if (!ok) {
        ++outcome.failed;
        return;
    }
    ++outcome.converted;
}

}  // namespace murmex
