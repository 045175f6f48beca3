// The recorder's memory card in the USB card bridge, through the card
// access library "kvcard.dll" bound by name.
#pragma once

#include <cstdint>
#include <span>

namespace murmex::legacy {

inline constexpr int kUsbLinkAnswer = 128;

// init_USB: mode 'U', the library bound, the bridge opened in SmartMedia
// mode at the fastest clock it takes. 128 once the bridge is open, else 0
// (with a box saying why).
int SelectUsb();
// LPT_Clock_Correctly_USB: the bridge closed and opened again; 128, or 0
// when it does not open (or nothing is bound).
int ReopenUsb();
// close_VR_USB: the bridge closed, the library unloaded.
void CloseUsb();

bool UsbReadPage(std::uint32_t address, std::span<std::uint8_t, 512> page);
bool UsbWritePage(std::uint32_t address, std::span<const std::uint8_t, 512> page);
bool UsbEraseBlock(std::uint32_t block);

}  // namespace murmex::legacy
