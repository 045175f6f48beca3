// What the stack's shared object (murmex_usb) shows the modules that load it.
#pragma once

#define MURMEX_USB_API __attribute__((visibility("default")))
