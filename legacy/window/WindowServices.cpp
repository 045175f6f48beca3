#include "WindowServices.h"

#include <map>
#include <mutex>

#include "Host.h"

namespace murmex::legacy {

namespace {

std::mutex tableLock;
// Only windows that carry a procedure are listed, so the table stays as
// small as the set of subclassed windows.
std::map<VexWindow, VexWndProc> headlessProcedures;

VexWndProc ReplaceHeadless(VexWindow window, VexWndProc procedure) {
    const std::lock_guard lock(tableLock);
    const auto found = headlessProcedures.find(window);
    const VexWndProc previous = found == headlessProcedures.end() ? nullptr : found->second;
    if (procedure) {
        headlessProcedures[window] = procedure;
    } else if (found != headlessProcedures.end()) {
        headlessProcedures.erase(found);
    }
    return previous;
}

}  // namespace

VexWndProc ReplaceWindowProcedure(VexWindow window, VexWndProc procedure) {
    const VexHostOps host = CurrentHost();
    if (!host.window_set_proc) return ReplaceHeadless(window, procedure);
    return host.window_set_proc(host.context, window, procedure);
}

void SetWindowRegion(VexWindow window, std::span<const VexRect> rects) {
    const VexHostOps host = CurrentHost();
    // Without a program there is no window to shape.
    if (!host.window_set_region) return;
    host.window_set_region(host.context, window, rects.data(), static_cast<std::uint32_t>(rects.size()));
}

}  // namespace murmex::legacy
