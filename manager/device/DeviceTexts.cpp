#include "DeviceTexts.h"

namespace murmex {

namespace {
// The table keeps the texts of codes 0-13 from this number on.
constexpr int kFirstCardErrorText = 60100;
constexpr std::uint32_t kCardErrorCodes = 14;
}  // namespace

std::string CardErrorText(std::uint32_t code) {
    return code < kCardErrorCodes ? Text(TextId{kFirstCardErrorText + static_cast<int>(code)}) : "";
}

}  // namespace murmex
