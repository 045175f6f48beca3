/*
 * Keeps the text for each wave result number, per side: a detailed text stored by Fail when there
 * is one, else a fixed plain text. Fail and ErrorText share one process-wide map under a mutex,
 * keyed by side and number. A waveOut failure therefore never changes what waveIn reports for the
 * same number. A later failure with that number replaces the earlier text.
 */
#include "ErrorTexts.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace murmex::wave {

namespace {

const char* PlainText(MmResult code) {
    switch (code) {
        case MMSYSERR_NOERROR: return "No error.";
        case MMSYSERR_ERROR: return "The sound device failed.";
        case MMSYSERR_BADDEVICEID: return "There is no sound device with that number.";
        case MMSYSERR_NOTENABLED: return "The sound driver is not enabled.";
        case MMSYSERR_ALLOCATED: return "The sound device is already in use.";
        case MMSYSERR_INVALHANDLE: return "The sound device handle is not valid.";
        case MMSYSERR_NODRIVER: return "No sound device is present.";
        case MMSYSERR_NOMEM: return "There is not enough memory for the sound device.";
        case MMSYSERR_NOTSUPPORTED: return "The sound device cannot do that.";
        case MMSYSERR_INVALFLAG: return "A flag given to the sound device is not valid.";
        case MMSYSERR_INVALPARAM: return "A value given to the sound device is not valid.";
        case MMSYSERR_HANDLEBUSY: return "The sound device cannot do that from its own notification.";
        case WAVERR_BADFORMAT: return "The sound device does not take this sound format.";
        case WAVERR_STILLPLAYING: return "Buffers are still queued on the sound device.";
        case WAVERR_UNPREPARED: return "The buffer has not been prepared.";
        // Unknown numbers get no text, which CopyErrorText reports as MMSYSERR_BADERRNUM.
        default: return nullptr;
    }
}

// Cuts at a character boundary so that a UTF-8 name is never split.
std::string Limit(std::string text) {
    // One byte is kept for the terminating zero that CopyErrorText writes.
    constexpr std::size_t kMax = MAXERRORLENGTH - 1;
    if (text.size() <= kMax) return text;
    std::size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}

struct Remembered {
    std::mutex mutex;
    std::map<std::pair<Side, MmResult>, std::string> texts;
};

Remembered& Store() {
    static Remembered* store = new Remembered;  // device threads may fail at exit
    return *store;
}

}  // namespace

MmResult Fail(Side side, MmResult code, const std::string& detail) {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    // An empty detail erases the stored text, so ErrorText falls back to the plain one.
    if (detail.empty()) store.texts.erase({side, code});
    else store.texts[{side, code}] = Limit(detail);
    return code;
}

std::string ErrorText(Side side, MmResult code) {
    {
        auto& store = Store();
        std::lock_guard lock(store.mutex);
        if (const auto it = store.texts.find({side, code}); it != store.texts.end()) return it->second;
    }
    const char* plain = PlainText(code);
    return plain ? plain : "";
}

MmResult CopyErrorText(Side side, MmResult code, char* text, std::uint32_t size) {
    // A null buffer is refused before anything is looked up.
    if (!text) return MMSYSERR_INVALPARAM;
    const std::string message = ErrorText(side, code);
    // With no room nothing is written, but the result still tells whether the number has a text.
    if (size == 0) return message.empty() ? MMSYSERR_BADERRNUM : MMSYSERR_NOERROR;
    // Cut to leave room for the zero: size 10 and a 30-character text copy 9 bytes.
    const std::size_t n = std::min<std::size_t>(message.size(), size - 1);
    std::memcpy(text, message.data(), n);
    text[n] = '\0';
    return message.empty() ? MMSYSERR_BADERRNUM : MMSYSERR_NOERROR;
}

}  // namespace murmex::wave
