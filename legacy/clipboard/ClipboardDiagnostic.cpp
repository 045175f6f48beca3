/*
 * Shows a series of message boxes about the clipboard: first its formats sorted by number, then
 * that it was opened, then the wave block read as text. The format count taken from ListFormats is
 * reused in the later boxes, so a clipboard that fails to list shows Count 0. The result is 1 only
 * when the wave block reaches its text box.
 */
#include "ClipboardDiagnostic.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "ClipboardAccess.h"
#include "ClipboardTexts.h"
#include "Host.h"

namespace murmex::legacy {

namespace {

// Format numbers are looked at below this one.
constexpr std::uint32_t kFormatNumberLimit = 0x7FFF;
// This is the longest part of a format name that is shown.
constexpr std::size_t kFormatNameLimit = 250;
// The number the wave format has always been shown with.
constexpr int kWaveFormatNumber = 12;

std::string CountText(std::size_t count) { return " Count : " + std::to_string(count) + " "; }

std::string FormatListText(std::vector<ClipboardFormat> formats) {
    // Sorting by number lets the loop stop at the first number at or past the limit. The count
    // still includes the skipped formats: with formats numbered 1 and 0x8000, the box says Count 2
    // but lists only format 1.
    std::sort(formats.begin(), formats.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    std::string text = CountText(formats.size());
    for (const ClipboardFormat& format : formats) {
        if (format.number >= kFormatNumberLimit) break;
        text += "\n Format : " + std::to_string(format.number) + " \n Name : " + format.name.substr(0, kFormatNameLimit);
    }
    return text;
}

// The block read as text: up to its first zero byte.
std::string BlockAsText(const std::vector<std::uint8_t>& block) {
    // A block with no zero byte is taken whole.
    const auto end = std::find(block.begin(), block.end(), std::uint8_t{0});
    return std::string(block.begin(), end);
}

}  // namespace

std::int32_t ShowClipboardDiagnostic(VexWindow window) {
    // A failed listing becomes an empty list, so the check goes on with a count of 0.
    const auto formats = ListFormats(window).value_or(std::vector<ClipboardFormat>{});
    const std::size_t count = formats.size();
    ShowMessage(window, kDiagnosticCaption, FormatListText(formats));

    std::vector<std::uint8_t> block;
    const WaveFetch fetch = GetWaveImage(window, block);
    // When the clipboard cannot be opened, only the format box has been shown, and the result is
    // 0.
    if (fetch == WaveFetch::CannotOpen) return 0;
    ShowMessage(window, kDiagnosticCaption, kClipboardOpened);
    switch (fetch) {
        case WaveFetch::Wave:
            break;
        case WaveFetch::Unreadable:
            ShowMessage(window, kDiagnosticCaption, kSourceBlockUnreadable);
            return 0;
        case WaveFetch::NoWave:
        case WaveFetch::CannotOpen:
            // No block, and no error number of the platform's to tell.
            ShowMessage(window, kDiagnosticCaption, CountText(count) + "\n Data : 0 \n Error : 0");
            return 0;
    }
    ShowMessage(window, kDiagnosticCaption, "GetClipboardData. CF_WAVE = " + std::to_string(kWaveFormatNumber));
    // Building the text may copy a large block. Running out of memory shows its own box instead of
    // letting the exception leave the function.
    try {
        ShowMessage(window, kDiagnosticCaption, CountText(count) + "\n Text : " + BlockAsText(block));
    } catch (const std::bad_alloc&) {
        ShowMessage(window, kDiagnosticCaption, kTextBlockMissing);
        return 0;
    }
    return 1;
}

}  // namespace murmex::legacy
