/*
 * Holds one process-wide copy of the program's host record behind a mutex. SetHost replaces it,
 * CurrentHost hands out copies, and ShowMessage calls the lent message box or falls back to
 * stderr.
 */
#include "Host.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace murmex::legacy {

namespace {

std::mutex hostLock;
// Starts zeroed, so until SetHost succeeds every service is null.
VexHostOps installed{};

}  // namespace

bool SetHost(const VexHostOps* ops) {
    VexHostOps copy{};
    if (ops) {
        // An older program hands a shorter record: take what it has, the
        // rest stays headless.
        if (ops->size < offsetof(VexHostOps, message_box) + sizeof ops->message_box) return false;
        // A record too short for message_box has already returned false, leaving the installed one
        // as it was. At most sizeof copy bytes are taken, so a longer record is cut, and size
        // becomes this build's.
        std::memcpy(&copy, ops, std::min<std::size_t>(ops->size, sizeof copy));
        copy.size = sizeof copy;
    }
    const std::lock_guard lock(hostLock);
    installed = copy;
    return true;
}

VexHostOps CurrentHost() {
    const std::lock_guard lock(hostLock);
    return installed;
}

void ShowMessage(VexWindow owner, std::string_view caption, std::string_view text) {
    // The box is called on a copy, outside the lock, so a box callback that calls SetHost does not
    // deadlock on hostLock.
    const VexHostOps host = CurrentHost();
    // A string_view need not end in a zero byte, so both are copied into strings for c_str.
    const std::string captionText(caption), bodyText(text);
    if (host.message_box) {
        host.message_box(host.context, owner, captionText.c_str(), bodyText.c_str());
        return;
    }
    std::fprintf(stderr, "%s: %s\n", captionText.c_str(), bodyText.c_str());
}

}  // namespace murmex::legacy
