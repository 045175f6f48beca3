// What a transfer job needs from whoever shows it: questions, message boxes,
// the progress window's caption and figures, and the end of the job. The
// manager's windows, the command-line tool and the tests each implement it.
#pragma once

#include <cstdint>
#include <string>

#include "SlotDirectory.h"

namespace murmex {

// A download's target that is there already, and the message that would
// replace it.
struct ReplaceQuestion {
    std::string text;  // "%s already exists.\nDo you want to replace it?"
    std::string path;
    std::uint32_t messageLength = 0;
    DateStamp messageStamp{};
};
// The "to all" answers hold for the rest of the job.
enum class ReplaceAnswer { Yes, YesToAll, No, NoToAll };

class JobFrontEnd {
public:
    virtual ~JobFrontEnd() = default;
    // A Yes/No question with the question icon; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Whether a download replaces a PC file; a plain Yes/No unless the front
    // end offers more.
    virtual ReplaceAnswer AskReplace(const ReplaceQuestion& question) {
        return AskYesNo(question.text) ? ReplaceAnswer::Yes : ReplaceAnswer::No;
    }
    // An error message box, owned by the progress window.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void ShowProgress(std::uint32_t elapsedMs, std::uint32_t total, std::uint32_t done) = 0;
    // The job is over: close the progress window and tell the main frame
    // which list to refresh (0xFF04 the PC files, 0xFF06 the recorder's).
    virtual void EndJob(std::uint32_t notification) = 0;
};

// Turns a PC file that is not in the card's native format into one that is
// (the speech-format WAV of the cards that keep recorder audio as WAV).
class NativeFileConverter {
public:
    virtual ~NativeFileConverter() = default;
    // The path of the converted copy, which the caller removes when done
    // with it; empty when the file could not be converted (nothing is left).
    virtual std::string Convert(const std::string& sourcePath) = 0;
};

struct JobOutcome {
    bool errors = false;     // a message box reported a failure
    bool cancelled = false;  // the cancel flag stopped the job
};

}  // namespace murmex
