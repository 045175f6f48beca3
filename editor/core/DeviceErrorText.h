// The sound device's text for a result number (waveOutGetErrorText /
// waveInGetErrorText), kept apart because the device API's own records
// share names with the legacy library's header.
#pragma once

#include <cstdint>
#include <string>

namespace murmex::editor {

enum class DeviceSide { Output, Input };

std::string DeviceErrorText(DeviceSide side, std::uint32_t code);

}  // namespace murmex::editor
