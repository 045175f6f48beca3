#include "ConnectCommand.h"

#include "RecoveryCopy.h"

namespace murmex {

namespace {

bool ConnectDevice(CCardDevice& device, const std::string& programDirectory, const std::string* imagePath,
                   DeviceMessages& messages) {
    if (device.IsCardImageMode()) return device.ConnectImage(*imagePath) != 0;
    return device.Connect(programDirectory, messages) != 0;
}

// What a failed mount reports: the device's error text, unless it says
// nothing. A bridge whose slot holds no card says so; a card that answers
// but is not recognised gets the recognition message, not "No error.". An
// image has no card library behind it, so its generic text says less than
// the recognition message.
std::string MountFailureText(CCardDevice& device) {
    const std::string text = device.GetErrorText();
    if (!device.CardAnswers()) return device.GetErrorText();
    if (text.empty() || text == CardErrorText(0) || (device.IsCardImageMode() && text == Text(kUsbSettingFailed)))
        return Text(kRecognitionFailed);
    return text;
}

}  // namespace

ConnectOutcome ConnectRecorder(CCardDevice& device, CRecorder& recorder, const std::string& programDirectory,
                               const std::optional<std::string>& imagePath, DeviceMessages& messages,
                               TwoModeQuestion& question) {
    if (device.IsCardImageMode() && !imagePath) return {};
    if (!ConnectDevice(device, programDirectory, imagePath ? &*imagePath : nullptr, messages)) {
        // An image that cannot be used says why; it is no USB device, so the
        // bridge's initialization message would only mislead.
        if (device.IsCardImageMode()) return {false, device.GetErrorText()};
        return {false, Text(kInitializationFailed)};
    }
    if (!recorder.Store().Mount(device, question)) {
        ConnectOutcome failed{false, MountFailureText(device)};
        device.Close();
        return failed;
    }
    // A cut write-back that the mount has just mended is worth one box: the
    // user should know the card lost power or the program stopped mid-job.
    if (recorder.Store().RecoveredAtLastMount())
        messages.ShowDeviceMessage(Text(kManagerCaption), Text(kRecoveredDirectory));
    return {true, {}};
}

}  // namespace murmex
