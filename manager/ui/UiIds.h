// The manager's numbers: commands as the menus, toolbar and accelerators
// carry them, the command column's controls, and the internal notifications
// the panes post to the main frame.
#pragma once

#include <cstdint>

namespace murmex::ui {

enum Command : int {
    kCmdNewFolder = 32784,
    kCmdOpen = 57601,
    kCmdConvertToWave = 32786,
    kCmdConvertToMxd = 32787,
    kCmdEncodeWithLibrary = 32789,
    kCmdOpenImage = 32790,  // File → "Open Card Image…"
    kCmdParentFolder = 32791,  // Backspace, Alt+Up
    kCmdExit = 57665,
    kCmdCut = 57635,
    kCmdCopy = 57634,
    kCmdPaste = 57637,
    kCmdDelete = 32773,
    kCmdSelectAll = 57642,
    kCmdLargeIcons = 59409,
    kCmdSmallIcons = 59408,
    kCmdList = 59410,
    kCmdDetails = 59411,
    kCmdRefresh = 59414,
    kCmdToolBar = 59392,
    kCmdStatusBar = 59393,
    kCmdAbout = 57664,
    kCmdNextPane = 57680,
    kCmdPrevPane = 57681,
};

enum Control : int {
    kIdConnect = 1000,
    kIdToVr = 1001,
    kIdToPc = 1002,
    kIdDelete = 1003,
    kIdFolderBox = 1005,
    kIdTts = 1006,
};

enum Notification : std::uint32_t {
    kNotifyListFolder = 0xFF01,
    kNotifyShowTreeFolder = 0xFF02,
    kNotifyShowTreeFolderAtStart = 0xFF03,
    kNotifyFileListChanged = 0xFF04,
    kNotifyRefreshTree = 0xFF05,
    kNotifyRecorderListChanged = 0xFF06,
    kNotifyConversionDone = 0xFF10,
    kNotifyNothing = 0xFF80,
    kNotifyFolderBoxChanged = 0xFF81,
    kNotifyUpload = 0xFF82,
    kNotifyDownload = 0xFF83,
    kNotifyDeleteMessages = 0xFF84,
    kNotifyEncoderProgress = 0xFFF8,
};

enum Timer : int {
    kTimerRefresh = 0xF00,
    kTimerDevice = 0xF01,
};

inline constexpr int kTimerIntervalMs = 2000;

}  // namespace murmex::ui
