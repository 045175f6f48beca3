/*
 * Plugs an LptRecorder into the process's ports and port clock for the lifetime of a
 * PluggedRecorder. FollowEnvironment rebuilds it whenever the environment variable changes.
 */
#include "PluggedRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "Ports.h"

namespace murmex::lptrecorder {

PluggedRecorder::PluggedRecorder(const LptOptions& options) : recorder_(std::make_shared<LptRecorder>(options)) {
    // The hook holds the recorder weakly, while a call for its base holds it strongly, so a call
    // already handed out keeps the recorder alive.
    std::weak_ptr<LptRecorder> weak = recorder_;
    port::Ports::Instance().SetEmulator([weak](std::uint16_t base) -> std::optional<port::IoctlCall> {
        auto recorder = weak.lock();
        if (!recorder || recorder->Port() != base) return std::nullopt;
        return port::IoctlCall([recorder](int fd, unsigned long request, void* argument) {
            return recorder->Ioctl(fd, request, argument);
        });
    });
    port::InstallClock(recorder_.get());
}

PluggedRecorder::~PluggedRecorder() {
    port::InstallClock(nullptr);
    port::Ports::Instance().SetEmulator({});
}

LptRecorder* FollowEnvironment() {
    // The ports are made first so that they outlive the recorder plugged into them.
    port::Ports::Instance();
    static std::string current;
    static std::unique_ptr<PluggedRecorder> plugged;
    const char* setting = std::getenv("MURMEX_LPT_EMULATOR");
    const std::string wanted = setting ? setting : "";
    if (wanted == current) return plugged ? &plugged->Recorder() : nullptr;
    // The old recorder goes first: if it were replaced by assignment, its destructor would run
    // after the new constructor and clear the new hooks.
    plugged.reset();
    current = wanted;
    if (wanted.empty()) return nullptr;
    try {
        plugged = std::make_unique<PluggedRecorder>(ParseLptOptions(wanted));
        return &plugged->Recorder();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "MURMEX_LPT_EMULATOR: %s\n", failure.what());
        // current already holds the bad setting, so it is reported once and not retried until the
        // variable changes.
        port::Ports::Instance().SetEmulator([](std::uint16_t) { return std::optional<port::IoctlCall>{}; });
        return nullptr;
    }
}

}  // namespace murmex::lptrecorder
