// The manager's command line: MurmexPLUS [--image FILE] [PATH], --help,
// --version.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace murmex::ui {

struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    std::optional<QString> image;
    std::optional<QString> path;
    QString error;  // for a usage error
};

CommandLine ParseCommandLine(const QStringList& arguments);  // without the program name
QString UsageText();

}  // namespace murmex::ui
