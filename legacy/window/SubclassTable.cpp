#include "SubclassTable.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "WindowServices.h"

namespace murmex::legacy {

namespace {

struct Entry {
    VexWindow window;
    VexWndProc previous;
};

// Entries are kept contiguous from the first.
std::mutex tableLock;
std::array<Entry, VEX_MAX_SUBCLASSED> entries{};
std::int32_t count = 0;

Entry* Find(VexWindow window) {
    const auto end = entries.begin() + count;
    const auto found = std::find_if(entries.begin(), end, [&](const Entry& e) { return e.window == window; });
    return found == end ? nullptr : &*found;
}

}  // namespace

std::int32_t SubclassWindow(VexWindow window, VexWndProc procedure) {
    const std::lock_guard lock(tableLock);
    // A second entry would name our own procedure as the earlier one, and
    // calling it would never end.
    if (count < VEX_MAX_SUBCLASSED && !Find(window)) {
        entries[count] = {window, ReplaceWindowProcedure(window, procedure)};
        ++count;
    }
    return count;
}

std::int32_t UnsubclassWindow(VexWindow window) {
    const std::lock_guard lock(tableLock);
    if (Entry* entry = Find(window)) {
        ReplaceWindowProcedure(window, entry->previous);
        std::copy(entry + 1, entries.data() + count, entry);
        --count;
    }
    return count;
}

std::intptr_t CallSubclassedWindow(VexWindow window, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    VexWndProc previous = nullptr;
    {
        const std::lock_guard lock(tableLock);
        const Entry* entry = Find(window);
        if (!entry) return 0;
        previous = entry->previous;
    }
    // Called outside the lock: the procedure may well subclass or release windows.
    if (!previous) return 0;
    const std::intptr_t answer = previous(window, message, wParam & 0xFFFFu, lParam);
    if (message == VEX_WM_NCHITTEST && answer == VEX_HTCAPTION) return VEX_HTCLIENT;
    return answer;
}

}  // namespace murmex::legacy
