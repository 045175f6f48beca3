// The text-to-speech pad beside the manager: offered while its program is in
// the program directory, started once at a time, told to close with the
// manager.
#pragma once

#include <QObject>
#include <QProcess>

namespace murmex::ui {

class TtsPad : public QObject {
    Q_OBJECT
public:
    explicit TtsPad(QObject* parent = nullptr);
    ~TtsPad() override;

    bool Available() const;
    bool Running() const { return process_.state() != QProcess::NotRunning; }
    void Start();

private:
    QProcess process_;
};

}  // namespace murmex::ui
