#pragma once
// The local command channel between a starting Fotomaru and the instance that
// already runs on the same display: "Fotomaru --capture desktop|rectangle|region"
// asks the running instance to capture, and a second start asks it to come
// forward. One line of text goes each way over a local socket in the user's
// runtime folder: the command, then "ok" or "error: <reason>".
//
// The running instance keeps a CommandServer listening on socketPath() for
// its life (beside the single-instance lock, whose file name is
// instanceName() as well); a starting process with --capture, or one that
// finds the lock held, calls sendCommand().
#include <QByteArray>
#include <QString>

#include <optional>

namespace CommandChannel {

// The three capture ways, named as on the command line.
enum class CaptureWay { Desktop, Rectangle, Region };

struct Command {
    enum class Kind { Capture, Show };
    Kind kind = Kind::Show;
    CaptureWay way = CaptureWay::Desktop;
    // Show: the desktop's activation token the starting process was given
    // (XDG_ACTIVATION_TOKEN), handed on so the running window may take focus.
    QByteArray activationToken;
};

// "capture desktop", "capture rectangle", "capture region", "show" or
// "show TOKEN" (lower case, single spaces, no line break). Anything else is
// refused with the reason in *error.
std::optional<Command> parse(const QByteArray& line, QString* error);
// The line of a command, without the line break.
QByteArray format(const Command& command);
// The way named on the command line ("desktop", "rectangle", "region").
std::optional<CaptureWay> captureWayNamed(const QString& name);

// One instance per display: the single-instance lock's name
// (instanceLockName()) for WAYLAND_DISPLAY when set, else DISPLAY; characters
// other than ASCII letters, digits and ".:_-" become "_".
QString instanceName();
// The socket: instanceName() + ".socket" in privateRuntimeFolder(), beside
// the single-instance lock. Empty, with the reason in *error, when no safe
// folder exists.
QString socketPath(QString* error);

struct Reply {
    enum class Status {
        Ok,          // the instance did it
        Refused,     // the instance answered with an error (text)
        NoInstance,  // nobody listens on the socket
        Failed,      // the connection broke or timed out (text)
    };
    Status status = Status::Failed;
    QString text;
};

// Sends one command line to the instance listening on the path and waits
// for its reply: at most timeoutMs, except that the answer to a capture is
// awaited as long as the instance keeps the connection (it answers once the
// picture is taken). Blocks; needs no event loop.
Reply sendCommand(const QString& path, const Command& command, int timeoutMs = 5000);

}  // namespace CommandChannel
