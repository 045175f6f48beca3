// The link's calls as the library exports them, with their arguments
// checked: a port outside the I/O space, a missing buffer or a negative
// length gets the call's nothing-done result.
#pragma once

#include <cstdint>

namespace murmex::legacy {

std::int32_t SetUpPort(char mode, std::int32_t port, std::int32_t ecpMode);
std::int32_t CalibratePortOf(char mode, std::int32_t port);
std::int32_t SendBytes(char mode, std::int32_t port, const std::uint8_t* data, std::int32_t length,
                       std::int32_t delayUs);
std::int32_t ReceiveBytes(char mode, std::int32_t port, std::uint8_t* buffer, std::int32_t length,
                          std::int32_t delayUs);
std::int32_t WriteDataRegister(std::int32_t port, std::int32_t value);
std::int32_t ReadStatusRegister(std::int32_t port);
std::int32_t Resynchronise(char mode, std::int32_t index);
void SetDelays(std::int32_t readByteDelayUs, std::int32_t commandWaitUs, std::int32_t writeByteDelayUs);
std::int32_t DelayMicroseconds(std::int32_t count);

}  // namespace murmex::legacy
