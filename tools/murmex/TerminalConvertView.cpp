/*
 * Draws conversion progress on stderr as a single line that is rewritten in place with "\r\033[K"
 * (carriage return, then erase to end of line), and only when stderr is a terminal. Each class
 * tracks whether such a line is open, so that messages and the end of a job first finish it with a
 * newline. TerminalConvertFrontEnd hands errors to the shared TerminalFrontEnd and records that
 * one occurred.
 */
#include "TerminalConvertView.h"

#include <unistd.h>

#include <cstdio>

namespace murmex::cli {

namespace {
// Checked once, at construction; when output is redirected, no progress is drawn.
bool ProgressOnTerminal() { return ::isatty(STDERR_FILENO) != 0; }
}  // namespace

TerminalConvertView::TerminalConvertView() : onTerminal_(ProgressOnTerminal()) {}

// Leaves the cursor on a fresh line for whatever stderr prints next.
TerminalConvertView::~TerminalConvertView() { EndLine(); }

void TerminalConvertView::EndLine() {
    if (shown_) std::fputs("\n", stderr);
    shown_ = false;
}

void TerminalConvertView::SetBars(int upper, int lower) {
    if (!onTerminal_) return;
    std::fprintf(stderr, "\r\033[K%s  %s  stage %3d%%  step %3d%%", caption_.c_str(), names_.c_str(), upper, lower);
    std::fflush(stderr);
    shown_ = true;
}

void TerminalConvertView::ShowMessage(const std::string& caption, const std::string& text) {
    EndLine();
    showedMessage_ = true;
    std::fprintf(stderr, "murmex: %s: %s\n", caption.c_str(), text.c_str());
}

TerminalConvertFrontEnd::TerminalConvertFrontEnd(TerminalFrontEnd& terminal)
    : terminal_(terminal), onTerminal_(ProgressOnTerminal()) {}

void TerminalConvertFrontEnd::ShowMessage(const std::string& text) {
    errors_ = true;
    // A non-negative shownPercent_ means a percentage line is open on the terminal.
    if (shownPercent_ >= 0) std::fputs("\n", stderr);
    shownPercent_ = -1;
    terminal_.Error(text);
}

void TerminalConvertFrontEnd::SetPercent(int percent) {
    // Skips redrawing an unchanged value. When stderr is not a terminal, shownPercent_ stays at
    // -1, so no stray newline is ever printed.
    if (percent == shownPercent_ || !onTerminal_) return;
    shownPercent_ = percent;
    std::fprintf(stderr, "\r\033[K%s  %d%%", caption_.c_str(), percent);
    std::fflush(stderr);
}

void TerminalConvertFrontEnd::EndJob(std::uint32_t) {
    if (shownPercent_ >= 0) std::fputs("\n", stderr);
    shownPercent_ = -1;
}

}  // namespace murmex::cli
