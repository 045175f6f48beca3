// The Window family's C wrappers.
#include "BitmapRegions.h"
#include "SubclassTable.h"
#include "vexdll.h"

using namespace murmex::legacy;

// Installs MyWindowLongProc as the window's procedure through SubclassWindow; MyReSetWindowLong
// takes it off again.
extern "C" int32_t MySetWindowLong(VexWindow window) { return SubclassWindow(window, MyWindowLongProc); }

extern "C" int32_t MyReSetWindowLong(VexWindow window) { return UnsubclassWindow(window); }

// Hands every message to CallSubclassedWindow unchanged and returns its answer.
extern "C" intptr_t MyWindowLongProc(VexWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return CallSubclassedWindow(window, message, wParam, lParam);
}

// Always returns 0, whatever ShapeByBitmapBits does with a to d and key.
extern "C" uint16_t MakeRng(VexWindow window, void*, const BITMAP* bitmap, uint32_t a, uint32_t b, uint32_t c,
                            uint32_t d, uint32_t key) {
    ShapeByBitmapBits(window, bitmap, a, b, c, d, key);
    return 0;
}

// dc is typed as a BITMAP pointer and goes with x and y to ShapeByDeviceContext; always 0.
extern "C" uint16_t MakeRngPixel(VexWindow window, const BITMAP* dc, const BITMAP* bitmap, uint32_t a, uint32_t b,
                                 uint32_t c, uint32_t d, int32_t x, int32_t y) {
    ShapeByDeviceContext(window, dc, bitmap, a, b, c, d, x, y);
    return 0;
}

// width and height stand where MakeRngPixel has a to d; always 0.
extern "C" uint16_t MakeIconRngPixel(VexWindow window, const BITMAP* dc, const BITMAP* bitmap, int32_t width,
                                     int32_t height, int32_t x, int32_t y) {
    ShapeIconByDeviceContext(window, dc, bitmap, width, height, x, y);
    return 0;
}
