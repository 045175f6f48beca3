// A card image in an emulated USB bridge, connected and mounted the way the
// manager does it: through the card access library loaded at run time, the
// USB access library and the bridge driver.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BridgeRig.h"
#include "CardModules.h"
#include "JobTestSupport.h"

namespace murmex::test {

struct RecordedDeviceMessages : DeviceMessages {
    void ShowDeviceMessage(const std::string&, const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// The card image in an emulated bridge, connected and mounted the way the
// manager does it. The bridge leaves the bus when the object goes.
class BridgeCard {
public:
    BridgeCard(const std::string& image, const std::string& programDir, const std::string& faults)
        : rig_(image, faults) {
        connected_ = device_.Connect(programDir, messages_) && recorder_->Store().Mount(device_, question_);
    }
    ~BridgeCard() { device_.Close(); }

    bool Connected() const { return connected_; }
    // Connects afresh with the store over `over` (a wrapper around Device()).
    bool MountOver(BlockDevice& over) {
        recorder_ = std::make_unique<CRecorder>();
        device_.SetCardSize(16);
        return connected_ = recorder_->Store().Mount(over, question_) != 0;
    }
    CRecorder& Recorder() { return *recorder_; }
    CCardDevice& Device() { return device_; }
    std::uint64_t Transfers() { return rig_.Bridge().TransferCount(); }

private:
    BridgeRig rig_;
    CCardDevice device_;
    RecordedDeviceMessages messages_;
    FixedTwoModeAnswer question_;
    std::unique_ptr<CRecorder> recorder_ = std::make_unique<CRecorder>();
    bool connected_ = false;
};

}  // namespace murmex::test
