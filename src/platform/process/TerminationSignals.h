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
    // `close` runs on the event loop for the first signal received. Every
    // later signal (a second Ctrl+C, a repeated `kill`) is taken and ignored:
    // the close is under way and writes the pictures still pending.
    explicit TerminationSignals(std::function<void()> close, QObject* parent = nullptr);
    // Made while the program ends: the signals stay taken and ignored (only
    // SIGKILL ends the process before the end is done).
    ~TerminationSignals() override;

    // The program closes by another way (the window was closed): later
    // signals no longer run `close` either.
    void closeUnderWay() { closeRequested_ = true; }

private:
    std::function<void()> close_;
    QSocketNotifier* notifier_ = nullptr;
    bool closeRequested_ = false;
};
