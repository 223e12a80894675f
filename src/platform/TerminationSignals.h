#pragma once
// The end of a session (logout, shutdown, `kill`) asks a program to end with
// SIGTERM, SIGHUP or SIGINT. Left to their default, these end the process on
// the spot: the window's place is not stored, pictures still being written
// are lost and the clipboard copy dies with it. Here they become an orderly
// close, run from the event loop.
#include <QObject>

#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // `close` runs on the event loop once per signal received; a second signal
    // while the first close is still running does the same again.
    explicit TerminationSignals(std::function<void()> close, QObject* parent = nullptr);
    // Gives the signals back their default (a later signal ends at once).
    ~TerminationSignals() override;

private:
    std::function<void()> close_;
    QSocketNotifier* notifier_ = nullptr;
};
