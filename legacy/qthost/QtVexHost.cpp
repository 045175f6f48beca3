/*
 * Fills a VexHostOps record with the Qt functions and passes it to the library's vex_SetHost. The
 * context and window_set_proc stay null.
 */
#include "QtVexHost.h"

#include "QtHostParts.h"

namespace murmex::legacy {

VexHostOps QtVexHost() {
    VexHostOps ops{};
    ops.size = sizeof ops;
    ops.message_box = qthost::ShowMessageBox;
    ops.clipboard_put_wave = qthost::PutClipboardWave;
    ops.clipboard_get_wave = qthost::GetClipboardWave;
    ops.clipboard_free = qthost::FreeClipboardWave;
    ops.clipboard_formats = qthost::ListClipboardFormats;
    ops.window_set_region = qthost::SetWindowMask;
    return ops;
}

bool InstallQtVexHost(VexSetHostFunction setHost) {
    if (!setHost) return false;
    const VexHostOps ops = QtVexHost();
    // The library copies the record, so the local may end here.
    return setHost(&ops) == 0;
}

}  // namespace murmex::legacy
