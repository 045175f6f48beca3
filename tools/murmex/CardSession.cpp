/*
 * Sets the device to image or card mode, then connects and mounts through ConnectRecorder with the
 * terminal front end. It keeps the outcome's flag and message, and the destructor closes the
 * device.
 */
#include "CardSession.h"

#include "ConnectCommand.h"
#include "ProgramDirectory.h"

namespace murmex::cli {

CardSession::CardSession(const std::optional<std::string>& imagePath, TerminalFrontEnd& frontEnd) {
    device_.SetCardImageMode(imagePath.has_value());
    ConnectOutcome outcome =
        ConnectRecorder(device_, recorder_, platform::ProgramDirectory(), imagePath, frontEnd, frontEnd);
    connected_ = outcome.connected;
    error_ = std::move(outcome.message);
}

CardSession::~CardSession() {
    device_.Close();
}

}  // namespace murmex::cli
