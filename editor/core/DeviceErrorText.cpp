/*
 * Fetches the text for a sound device result code from the output or input side of the wave API.
 */
#include "DeviceErrorText.h"

#include "WaveApi.h"

namespace murmex::editor {

std::string DeviceErrorText(DeviceSide side, std::uint32_t code) {
    char text[128] = {};
    if (side == DeviceSide::Output)
        wave::waveOutGetErrorText(code, text, sizeof text);
    else
        wave::waveInGetErrorText(code, text, sizeof text);
    // The last byte is forced to 0 so a filled buffer still ends. An empty text becomes "Error "
    // plus the code.
    text[sizeof text - 1] = '\0';
    return text[0] != '\0' ? std::string(text) : "Error " + std::to_string(code);
}

}  // namespace murmex::editor
