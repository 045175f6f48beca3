// An emulated recorder on a 16 MB card image, plugged in at its port for
// the length of a test: the link reaches it through the ppdev code and
// runs on its virtual clock.
#pragma once

#include <memory>
#include <string>

#include "CardImages.h"
#include "PluggedRecorder.h"

namespace murmex::test {

inline constexpr std::uint64_t kRecorderImageBytes = 16u << 20;

class LptRig {
public:
    explicit LptRig(const std::string& options = "")
        : image_(kRecorderImageBytes),
          plugged_(std::make_unique<lptrecorder::PluggedRecorder>(
              lptrecorder::ParseLptOptions(options.empty() ? image_.Path() : image_.Path() + "," + options))) {}

    const TempCardImage& Image() const { return image_; }
    lptrecorder::LptRecorder& Recorder() { return plugged_->Recorder(); }

private:
    TempCardImage image_;
    std::unique_ptr<lptrecorder::PluggedRecorder> plugged_;
};

}  // namespace murmex::test
