// The recorder link family's C wrappers.
#include "LinkCalls.h"
#include "LinkState.h"
#include "PortFinder.h"
#include "UsbLink.h"
#include "vexdll.h"

using namespace murmex::legacy;

// The link calls come in up to three forms: the _9x form fixes the direct mode, the _NT form fixes
// the driver mode, and the unsuffixed form, where there is one, reads the mode from the link
// state.
extern "C" int32_t init_LPT_9x(int32_t which) { return FindRecorder(kModeDirect, which); }
extern "C" int32_t init_LPT_NT(int32_t which) { return FindRecorder(kModeDriver, which); }

extern "C" int32_t SetECP_9x(int32_t port, int32_t mode) { return SetUpPort(kModeDirect, port, mode); }
extern "C" int32_t SetECP_NT(int32_t port, int32_t mode) { return SetUpPort(kModeDriver, port, mode); }

// The mode is read from Link() at each call, so this follows whatever mode the link holds at that
// moment.
extern "C" int32_t TestPort(int32_t port) { return CalibratePortOf(Link().mode, port); }
extern "C" int32_t TestPort_9x(int32_t port) { return CalibratePortOf(kModeDirect, port); }
extern "C" int32_t TestPort_NT(int32_t port) { return CalibratePortOf(kModeDriver, port); }
// The USB form does no port test and returns 0.
extern "C" int32_t TestPort_USB(int32_t) { return 0; }

// The fourth argument is accepted and ignored, while delay is passed on with the data and the
// length.
extern "C" int32_t WBytesPort(int32_t port, const uint8_t* data, int32_t length, int32_t, int32_t delay) {
    return SendBytes(Link().mode, port, data, length, delay);
}
extern "C" int32_t WBytesPort_9x(int32_t port, const uint8_t* data, int32_t length, int32_t, int32_t delay) {
    return SendBytes(kModeDirect, port, data, length, delay);
}
extern "C" int32_t WBytesPort_NT(int32_t port, const uint8_t* data, int32_t length, int32_t, int32_t delay) {
    return SendBytes(kModeDriver, port, data, length, delay);
}

extern "C" int32_t RBytesPort(int32_t port, uint8_t* buffer, int32_t length, int32_t, int32_t delay) {
    return ReceiveBytes(Link().mode, port, buffer, length, delay);
}
extern "C" int32_t RBytesPort_9x(int32_t port, uint8_t* buffer, int32_t length, int32_t, int32_t delay) {
    return ReceiveBytes(kModeDirect, port, buffer, length, delay);
}
extern "C" int32_t RBytesPort_NT(int32_t port, uint8_t* buffer, int32_t length, int32_t, int32_t delay) {
    return ReceiveBytes(kModeDriver, port, buffer, length, delay);
}

// These two act on a port directly and take no mode.
extern "C" int32_t WPort(int32_t port, int32_t value) { return WriteDataRegister(port, value); }
extern "C" int32_t RPort(int32_t port) { return ReadStatusRegister(port); }

extern "C" int32_t nsDelay(int32_t count) { return DelayMicroseconds(count); }

// The call returns 0 whatever values are given.
extern "C" int32_t Set_Time(int32_t readDelay, int32_t commandWait, int32_t writeDelay) {
    SetDelays(readDelay, commandWait, writeDelay);
    return 0;
}

extern "C" int32_t LPT_Clock_Correctly(int32_t index) { return Resynchronise(Link().mode, index); }
extern "C" int32_t LPT_Clock_Correctly_9x(int32_t index) { return Resynchronise(kModeDirect, index); }
extern "C" int32_t LPT_Clock_Correctly_NT(int32_t index) { return Resynchronise(kModeDriver, index); }
// For USB, clocking again reopens the device, and the index is ignored.
extern "C" int32_t LPT_Clock_Correctly_USB(int32_t) { return ReopenUsb(); }

// The argument is ignored.
extern "C" int32_t init_USB(int32_t) { return SelectUsb(); }

// No result from CloseUsb is passed on, and the call returns 0.
extern "C" int32_t close_VR_USB() {
    CloseUsb();
    return 0;
}
