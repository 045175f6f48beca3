/*
 * Drives the USB card bridge through the card access library, held in one function-local static.
 * SelectUsb binds the entry points by name, opens the bridge and sets its mode and clock. Each
 * page call then moves one 544-byte unit per page and returns false while nothing is bound.
 * CloseUsb undoes the binding, and ReopenUsb reopens a bridge that is already bound.
 */
#include "UsbLink.h"

#include <algorithm>
#include <array>

#include "Host.h"
#include "KvcardLibrary.h"
#include "LinkState.h"
#include "LinkTexts.h"

namespace murmex::legacy {

namespace {

constexpr unsigned kSmartMediaMode = 3;
constexpr unsigned kClock12MHz = 2, kClock6MHz = 1, kClock400kHz = 0;
constexpr std::uint32_t kRecordUnit = 544;
constexpr std::uint32_t kBlockBytes = 16384;

KvcardLibrary& Kvcard() {
    static KvcardLibrary library;
    return library;
}

void Box(std::string_view caption, std::string_view text) { ShowMessage(nullptr, caption, text); }

// The fastest clock the bridge takes, each refusal said.
void SelectClock(KvcardLibrary& kvcard) {
    using namespace link_texts;
    // Tried from 12 MHz down to 400 kHz, with a box for each clock refused; a refusal at 400 kHz
    // is only reported.
    if (kvcard.DEVICESetClock(kClock12MHz)) return;
    Box(kUsbError, kClock12Failed);
    if (kvcard.DEVICESetClock(kClock6MHz)) return;
    Box(kUsbError, kClock6Failed);
    if (!kvcard.DEVICESetClock(kClock400kHz)) Box(kUsbError, kClock400Failed);
}

}  // namespace

int SelectUsb() {
    using namespace link_texts;
    // The mode becomes 'U' before anything can fail, so a failed selection still leaves the link
    // in USB mode with nothing bound. Any earlier binding is closed first, so a second selection
    // starts fresh.
    Link().mode = kModeUsb;
    CloseUsb();
    KvcardLibrary& kvcard = Kvcard();
    // The seven the link calls; the MMC entry points are looked up but never called.
    switch (kvcard.Load({"IOOpenPort", "IOClose", "SSFDCWriteMultiBlock", "SSFDCReadMultiBlock", "SSFDCEraseBlock",
                         "DEVICESetClock", "DEVICESelectMode"})) {
        case KvcardLibrary::Binding::NotLoaded: Box(kDllError, kNoKvcard); return 0;
        case KvcardLibrary::Binding::FunctionMissing: Box(kDllError, kFunctionNotFound); return 0;
        case KvcardLibrary::Binding::Bound: break;
    }
    if (!kvcard.IOOpenPort(0, 0)) {
        kvcard.Free();
        Box(kDllError, kNoUsbDriver);
        return 0;
    }
    // Mode and clock refusals are only reported; the bridge still counts as open and 128 is
    // returned.
    if (!kvcard.DEVICESelectMode(kSmartMediaMode)) Box(kUsbError, kModeFailed);
    SelectClock(kvcard);
    return kUsbLinkAnswer;
}

int ReopenUsb() {
    KvcardLibrary& kvcard = Kvcard();
    if (!kvcard.Loaded()) return 0;
    kvcard.IOClose();
    if (!kvcard.IOOpenPort(0, 0)) return 0;
    // The clock is set both before and after the mode, and none of the three answers is checked.
    kvcard.DEVICESetClock(kClock12MHz);
    kvcard.DEVICESelectMode(kSmartMediaMode);
    kvcard.DEVICESetClock(kClock12MHz);
    return kUsbLinkAnswer;
}

void CloseUsb() {
    KvcardLibrary& kvcard = Kvcard();
    if (kvcard.Loaded()) kvcard.IOClose();
    kvcard.Free();
}

// A page travels as a 528-byte record (the page and its spare area) in a
// 544-byte unit; the spare area written is erased flash.
bool UsbReadPage(std::uint32_t address, std::span<std::uint8_t, 512> page) {
    KvcardLibrary& kvcard = Kvcard();
    if (!kvcard.Loaded()) return false;
    std::array<std::uint8_t, kRecordUnit> record{};
    if (!kvcard.SSFDCReadMultiBlock(record.data(), address, kRecordUnit, 1)) return false;
    std::copy_n(record.begin(), page.size(), page.begin());
    return true;
}

bool UsbWritePage(std::uint32_t address, std::span<const std::uint8_t, 512> page) {
    KvcardLibrary& kvcard = Kvcard();
    if (!kvcard.Loaded()) return false;
    std::array<std::uint8_t, kRecordUnit> record;
    // Only the first 512 bytes carry the page; the rest of the unit goes out as 0xFF.
    record.fill(0xFF);
    std::copy(page.begin(), page.end(), record.begin());
    return kvcard.SSFDCWriteMultiBlock(record.data(), address, kRecordUnit, 1) != 0;
}

bool UsbEraseBlock(std::uint32_t block) {
    KvcardLibrary& kvcard = Kvcard();
    // The block's byte address must fit in 32 bits, so block 262143 is the highest accepted.
    if (!kvcard.Loaded() || block > UINT32_MAX / kBlockBytes) return false;
    return kvcard.SSFDCEraseBlock(block * kBlockBytes) != 0;
}

}  // namespace murmex::legacy
