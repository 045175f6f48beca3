/*
 * Starts the text-to-speech pad program from the program directory when it is there and
 * executable, one process at a time, and stops it when this object is destroyed.
 */
#include "TtsPad.h"

#include <QFileInfo>

#include "ProgramDirectory.h"

namespace murmex::ui {

namespace {
QString PadProgram() { return QString::fromStdString(platform::ProgramPath("Quipad.exe")); }
}  // namespace

TtsPad::TtsPad(QObject* parent) : QObject(parent) {}

TtsPad::~TtsPad() {
    if (!Running()) return;
    process_.terminate();  // SIGTERM: the pad closes as when its window is closed
    process_.waitForFinished(2000);
}

bool TtsPad::Available() const { return QFileInfo(PadProgram()).isExecutable(); }

void TtsPad::Start() {
    // Does nothing if the program is missing or a process is already running; it starts in the
    // program directory with no arguments.
    if (!Available() || Running()) return;
    process_.setWorkingDirectory(QString::fromStdString(platform::ProgramDirectory()));
    process_.start(PadProgram(), {});
}

}  // namespace murmex::ui
