// The device link's texts: its string-table messages and the texts for the
// card access library's last-error codes. Show them through Text().
#pragma once

#include <cstdint>
#include <string>

#include "Texts.h"

namespace murmex {

inline constexpr TextId kManagerCaption{57344};         // "Murmex PLUS"
inline constexpr TextId kFunctionMissing{57346};        // an entry point of the card access library is missing
inline constexpr TextId kCardLibraryMissing{57347};     // the card access library cannot be loaded
inline constexpr TextId kUsbDriverMissing{57348};       // the bridge cannot be opened
inline constexpr TextId kMemoryDeviceFailed{57349};     // SmartMedia mode refused
inline constexpr TextId kUsbSettingFailed{57350};       // a clock refused; also the text with no library bound
inline constexpr TextId kRecognitionFailed{57351};      // the card's layout is not known
inline constexpr TextId kInitializationFailed{57352};   // the connect command failed
// A card image's own trouble: its path, then the address, size or reason.
inline constexpr TextId kImageTooSmall{60020};
inline constexpr TextId kImageAddressBeyond{60021};
inline constexpr TextId kImageNotACardSize{60027};  // path, size in bytes
inline constexpr TextId kImageBufferTooSmall{60022};
inline constexpr TextId kImageCannotOpen{60023};
inline constexpr TextId kImageCannotOpenForWriting{60024};
inline constexpr TextId kImageCannotRead{60025};
inline constexpr TextId kImageCannotWrite{60026};
// A cut write-back the mount mended from the card's recovery copy.
inline constexpr TextId kRecoveredDirectory{60034};

// The text for a card access library error code; empty for a code it does not know.
std::string CardErrorText(std::uint32_t code);

}  // namespace murmex
