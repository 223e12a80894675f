/*
 * Turns commands into one line of text and back, and sends such a line to the instance listening
 * on a local socket. parse and format are the two directions of the same text and share the kWays
 * table. socketPath builds an address from the private runtime folder and a name that depends on
 * the display. sendCommand connects to the path it is given, checks who is at the other end,
 * writes the line and turns the answer into a Reply.
 */
#include "platform/instance/CommandChannel.h"

#include "platform/instance/RuntimeFolder.h"
#include "platform/instance/SingleInstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <algorithm>
#include <cctype>
#include <sys/socket.h>
#include <unistd.h>

namespace CommandChannel {

namespace {

constexpr int kMaxLine = 512;

// Both parse and format read this table, so a new way needs a row here; the names in parse's error
// text are listed separately.
const std::pair<const char*, CaptureWay> kWays[] = {
    {"desktop", CaptureWay::Desktop},
    {"rectangle", CaptureWay::Rectangle},
    {"region", CaptureWay::Region},
};

// Printable ASCII without the space. Bytes from 0x80 up fail whether char is signed or not.
bool isTokenByte(char c) {
    return c > ' ' && c < 0x7f;
}

}  // namespace

std::optional<CaptureWay> captureWayNamed(const QString& name) {
    for (const auto& [text, way] : kWays)
        if (name == QLatin1String(text))
            return way;
    return std::nullopt;
}

std::optional<Command> parse(const QByteArray& line, QString* error) {
    // split keeps empty parts: "show " gives two words and is refused for its empty token, while
    // "capture" with two spaces before the way gives three and is an unknown command.
    const QList<QByteArray> words = line.split(' ');
    Command command;
    if (words.size() == 2 && words[0] == "capture") {
        if (const auto way = captureWayNamed(QString::fromLatin1(words[1]))) {
            command.kind = Command::Kind::Capture;
            command.way = *way;
            return command;
        }
        *error = QStringLiteral("unknown capture way \"%1\" (desktop, rectangle or region)")
                     .arg(QString::fromUtf8(words[1]).left(40));
        return std::nullopt;
    }
    if ((words.size() == 1 || words.size() == 2) && words[0] == "show") {
        command.kind = Command::Kind::Show;
        if (words.size() == 2) {
            if (words[1].isEmpty() || !std::all_of(words[1].begin(), words[1].end(), isTokenByte)) {
                *error = QStringLiteral("malformed activation token");
                return std::nullopt;
            }
            command.activationToken = words[1];
        }
        return command;
    }
    *error = QStringLiteral("unknown command");
    return std::nullopt;
}

QByteArray format(const Command& command) {
    if (command.kind == Command::Kind::Show)
        return command.activationToken.isEmpty() ? QByteArray("show") : "show " + command.activationToken;
    for (const auto& [text, way] : kWays)
        if (way == command.way)
            return QByteArray("capture ") + text;
    return QByteArray();
}

QString instanceName() {
    QByteArray display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qgetenv("DISPLAY");
    QString name = instanceLockName(QStringLiteral("Fotomaru"), display);
    // A display value may hold a slash; turning "/" into "_" keeps the name a single path
    // component.
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char(':') || c == QLatin1Char('_') ||
              c == QLatin1Char('-')) || c.unicode() > 0x7f)
            c = QLatin1Char('_');
    return name;
}

QString socketPath(QString* error) {
    const QString folder = privateRuntimeFolder(error);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + instanceName() + QStringLiteral(".socket");
}

Reply sendCommand(const QString& path, const Command& command, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // One time budget shared by the waits below. It stops at 0 because Qt takes -1 as waiting
    // without limit.
    const auto left = [&] { return std::max(0, timeoutMs - int(clock.elapsed())); };

    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(left())) {
        // A missing socket and one that nobody listens on both mean no instance; other errors, a
        // timeout included, count as a failure.
        const auto e = socket.error();
        if (e == QLocalSocket::ServerNotFoundError || e == QLocalSocket::ConnectionRefusedError)
            return {Reply::Status::NoInstance, QStringLiteral("no instance running")};
        return {Reply::Status::Failed, socket.errorString()};
    }
    // The instance on the other end must be our own user's.
    struct ucred peer {};
    // Asked before writing, so the command and its activation token never reach another user's
    // process.
    socklen_t length = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != ::getuid())
        return {Reply::Status::Failed, QStringLiteral("the socket belongs to another user")};

    socket.write(format(command) + '\n');
    if (!socket.waitForBytesWritten(left()))
        return {Reply::Status::Failed, QStringLiteral("the instance did not take the command")};
    // A capture is answered once its picture is taken: marking a region, or a
    // desktop's question whether to share the screen, may take the user a
    // while. That answer is awaited as long as the instance keeps the line.
    const bool waitAsLongAsConnected = command.kind == Command::Kind::Capture;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kMaxLine) {
        // Bytes already buffered are taken first, since waitForReadyRead waits for new ones. The
        // answer may come in several pieces.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(waitAsLongAsConnected ? -1 : left())) {
            if (socket.state() != QLocalSocket::ConnectedState && !answer.isEmpty())
                break;
            return {Reply::Status::Failed, QStringLiteral("the instance did not answer")};
        }
        answer += socket.readAll();
    }
    // Without a newline indexOf gives -1 and left returns nothing, so a cut-off "ok" is not taken
    // as success.
    answer = answer.left(answer.indexOf('\n'));
    if (answer == "ok")
        return {Reply::Status::Ok, QString()};
    if (answer.startsWith("error: "))
        return {Reply::Status::Refused, QString::fromUtf8(answer.mid(7))};
    return {Reply::Status::Failed, QStringLiteral("unexpected answer from the instance")};
}

}  // namespace CommandChannel
