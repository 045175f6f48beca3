// An emulated recorder sitting at its port for as long as the object lives:
// the process's ports answer at that base through it (and no real port
// answers), and the link's waits run on its virtual clock.
#pragma once

#include <memory>
#include <string>

#include "LptRecorder.h"

namespace murmex::lptrecorder {

class PluggedRecorder {
public:
    explicit PluggedRecorder(const LptOptions& options);
    ~PluggedRecorder();
    PluggedRecorder(const PluggedRecorder&) = delete;
    PluggedRecorder& operator=(const PluggedRecorder&) = delete;

    LptRecorder& Recorder() { return *recorder_; }

private:
    std::shared_ptr<LptRecorder> recorder_;
};

// Keeps the process's emulated recorder as MURMEX_LPT_EMULATOR says: plugged
// in when set, plugged in anew when it changes, taken out when unset. A
// setting that cannot be used is said once on stderr and leaves no port
// answering. The recorder in use, or nullptr.
LptRecorder* FollowEnvironment();

}  // namespace murmex::lptrecorder
