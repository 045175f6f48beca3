// A program's window services that keep what the library asks of them:
// each window's procedure, and each region it is given.
#pragma once

#include <map>
#include <vector>

#include "vexdll.h"

namespace murmex::test {

struct WindowHost {
    struct Region {
        VexWindow window;
        std::vector<VexRect> rects;
    };
    std::map<VexWindow, VexWndProc> procedures;
    std::vector<Region> regions;

    VexHostOps Ops() {
        VexHostOps ops{};
        ops.size = sizeof ops;
        ops.context = this;
        ops.window_set_proc = [](void* c, VexWindow window, VexWndProc procedure) {
            auto& procedures = static_cast<WindowHost*>(c)->procedures;
            const VexWndProc previous = procedures[window];
            procedures[window] = procedure;
            return previous;
        };
        ops.window_set_region = [](void* c, VexWindow window, const VexRect* rects, std::uint32_t count) {
            static_cast<WindowHost*>(c)->regions.push_back({window, std::vector<VexRect>(rects, rects + count)});
        };
        return ops;
    }
};

}  // namespace murmex::test
