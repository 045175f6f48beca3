// A front end that shows nothing: questions are answered No, boxes go to
// stderr, save dialogs are cancelled and open dialogs give `openPath`.
// For running the session without windows (benchmarks, fuzzing).
#pragma once

#include <cstdio>

#include "EditorFrontEnd.h"

namespace murmex::editor {

class QuietFrontEnd : public EditorFrontEnd {
public:
    std::optional<std::string> openPath;
    int told = 0;
    bool tellOnStderr = false;

    Answer Ask(const std::string&, const std::string&, Buttons, Icon) override { return Answer::No; }
    void Tell(const std::string& text, const std::string& caption, Icon) override {
        ++told;
        if (tellOnStderr) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    std::optional<std::string> ChooseFile(FileDialog, FileMode mode, const std::string&) override {
        return mode == FileMode::Open ? openPath : std::nullopt;
    }
    void ShowProgress(const std::string&, int) override {}
    void SetProgress(int) override {}
    void HideProgress() override {}
    void SetMainCaption(const std::string&) override {}
    void SetClipCaption(const std::string&) override {}
    void ShowClipWindow() override {}
    void HideClipWindow() override {}
    void MainWaveChanged() override {}
    void ClipWaveChanged() override {}
    void ViewChanged() override {}
};

}  // namespace murmex::editor
