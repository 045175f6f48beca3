#include "CCardDevice.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "ReplaceFile.h"

namespace murmex {

namespace {

constexpr std::uint32_t kTransferSlot = CCardDevice::kPageSize + 32;  // 544 bytes per page on the bulk stream
constexpr std::uint32_t kPageRecord = CCardDevice::kPageSize + CCardDevice::kSpareBytes;  // 528
constexpr unsigned kSmartMediaMode = 3;
constexpr std::uint32_t kUnknownError = 11;  // the card access library's code for "Unknown error."
constexpr std::uint32_t kNoCardResponse = 4;  // "... There is no MMC/SSFDC card."
// The chip commands of the identify exchange, sent as plain command packets.
constexpr unsigned char kChipReset = 0xFF;
constexpr unsigned char kChipReadId = 0x90;
constexpr unsigned char kCommandRequest = 0;

// The three bus clocks, fastest first, with the prefix of their message.
struct Clock {
    unsigned code;
    const char* prefix;
};
constexpr Clock kClocks[] = {{2, "12Mhz "}, {1, "6Mhz "}, {0, "400Khz "}};

}  // namespace

void CCardDevice::Show(const std::string& text) {
    if (messages_) messages_->ShowDeviceMessage(Text(kManagerCaption), text);
}

int CCardDevice::Connect(const std::string& programDirectory, DeviceMessages& messages) {
    messages_ = &messages;
    return BindCardLibrary(programDirectory, UsbLibraryCopy::None) ||
           BindCardLibrary(programDirectory, UsbLibraryCopy::VariantA) ||
           BindCardLibrary(programDirectory, UsbLibraryCopy::VariantB);
}

int CCardDevice::WriteUsbLibrary(const std::string& programDirectory, UsbLibraryCopy copy) {
    std::string directory = programDirectory;
    if (!directory.empty() && directory.back() != '/') directory += '/';
    const std::string path = directory + "hvtavrin.dll";
    if (!platform::ReplaceFile(path, EmbeddedUsbLibrary(copy))) return 0;
    writtenLibraryPath_ = path;
    return 1;
}

int CCardDevice::BindCardLibrary(const std::string& programDirectory, UsbLibraryCopy copy) {
    if (copy != UsbLibraryCopy::None) WriteUsbLibrary(programDirectory, copy);
    switch (kvcard_.Load()) {
    case KvcardLibrary::Binding::NotLoaded: Show(Text(kCardLibraryMissing)); return 0;
    case KvcardLibrary::Binding::FunctionMissing: Show(Text(kFunctionMissing)); return 0;
    case KvcardLibrary::Binding::Bound: break;
    }
    if (!kvcard_.IOOpenPort(0, 0)) {
        kvcard_.Free();
        if (copy != UsbLibraryCopy::None || programDirectory.empty()) Show(Text(kUsbDriverMissing));
        return 0;
    }
    if (kvcard_.DEVICESelectMode(kSmartMediaMode))
        pagesPerBlock_ = 32;
    else
        Show("32M " + Text(kMemoryDeviceFailed));
    for (const Clock& clock : kClocks) {
        if (kvcard_.DEVICESetClock(clock.code)) break;
        Show(clock.prefix + Text(kUsbSettingFailed));
    }
    return 1;
}

int CCardDevice::IsDeviceAlive() {
    unsigned char level = 0;
    return kvcard_.Loaded() && kvcard_.DEVICEReadGPIO && kvcard_.DEVICEReadGPIO(0, &level) ? 1 : 0;
}

bool CCardDevice::CardAnswers() {
    if (imageMode_) return true;
    if (!CardCallReady(GetBlockBytes())) return false;
    // A card access library without the raw commands cannot be asked.
    if (!kvcard_.SSFDCSendCommand || !kvcard_.SSFDCGetResponse) return true;
    std::array<unsigned char, 3> id{};
    if (!kvcard_.SSFDCSendCommand(0, 0, kChipReset, 0, kCommandRequest) ||
        !kvcard_.SSFDCSendCommand(0, 0, kChipReadId, 0, kCommandRequest) || !kvcard_.SSFDCGetResponse(id.data()))
        return false;
    if (id[0] != 0xFF) return true;
    cardRefusal_ = kNoCardResponse;
    return false;
}

int CCardDevice::Close() {
    if (imageMode_) return CloseImage();
    if (kvcard_.IOClose) kvcard_.IOClose();
    kvcard_.Free();
    cardRefusal_.reset();
    return 1;
}

int CCardDevice::SetCardSize(int megabytes) {
    switch (megabytes) {
    case 4:
    case 8: pagesPerBlock_ = 16; return 1;
    case 16:
    case 32: pagesPerBlock_ = 32; return 1;
    default: return 0;
    }
}

std::string CCardDevice::GetErrorText() {
    // An image file's own trouble is worth more than the generic text.
    if (imageMode_ && !imageError_.empty()) return imageError_;
    if (!kvcard_.IOClose) return Text(kUsbSettingFailed);
    return CardErrorText(cardRefusal_ ? *cardRefusal_ : kvcard_.IOGetLastError());
}

int CCardDevice::ReadBlock(std::uint32_t address, std::span<std::uint8_t> buffer) {
    return imageMode_ ? ImageReadBlock(address, buffer) : CardReadBlock(address, buffer);
}

int CCardDevice::WriteBlock(std::uint32_t address, std::span<const std::uint8_t> data) {
    return imageMode_ ? ImageWriteBlock(address, data) : CardWriteBlock(address, data);
}

int CCardDevice::EraseBlock(std::uint32_t address) {
    return imageMode_ ? ImageEraseBlock(address) : CardEraseBlock(address);
}

// Every card-mode block call starts here. A buffer smaller than the block
// never reaches the card access library, whose last error would still tell
// of an earlier call (often "No error."), so the refusal keeps its own code.
bool CCardDevice::CardCallReady(std::size_t bufferBytes) {
    cardRefusal_.reset();
    if (!kvcard_.IOClose) return false;
    if (bufferBytes < GetBlockBytes()) {
        cardRefusal_ = kUnknownError;
        return false;
    }
    return true;
}

// The card access library packs a block as consecutive 528-byte page records
// (512 data bytes, 16 spare bytes); the spare bytes are written as 0xFF and
// not looked at on reading.
int CCardDevice::CardReadBlock(std::uint32_t address, std::span<std::uint8_t> buffer) {
    if (!CardCallReady(buffer.size())) return 0;
    transfer_.resize(TransferBytes());
    if (!kvcard_.SSFDCReadMultiBlock(transfer_.data(), address, kTransferSlot, pagesPerBlock_)) return 0;
    for (std::uint32_t page = 0; page < pagesPerBlock_; ++page)
        std::copy_n(transfer_.begin() + page * kPageRecord, kPageSize, buffer.begin() + page * kPageSize);
    return 1;
}

int CCardDevice::CardWriteBlock(std::uint32_t address, std::span<const std::uint8_t> data) {
    if (!CardCallReady(data.size())) return 0;
    transfer_.assign(TransferBytes(), 0xFF);
    for (std::uint32_t page = 0; page < pagesPerBlock_; ++page)
        std::copy_n(data.begin() + page * kPageSize, kPageSize, transfer_.begin() + page * kPageRecord);
    return kvcard_.SSFDCWriteMultiBlock(transfer_.data(), address, kTransferSlot, pagesPerBlock_) ? 1 : 0;
}

int CCardDevice::CardEraseBlock(std::uint32_t address) {
    if (!CardCallReady(GetBlockBytes())) return 0;  // an erase takes no buffer
    return kvcard_.SSFDCEraseBlock(address) ? 1 : 0;
}

}  // namespace murmex
